#include "pill/ui/PillIcons.h"

#include <QHash>

namespace PillIcons {

QString themeName(const QString& symbol) {
    static const QHash<QString, QString> table = {
        {"checkmark.seal.fill", "emblem-ok-symbolic"},
        {"mic.fill", "audio-input-microphone-symbolic"},
        {"text.quote", "format-justify-left-symbolic"},
        {"camera.viewfinder", "camera-photo-symbolic"},
        {"text.viewfinder", "edit-select-all-symbolic"},
        {"wand.and.stars", "starred-symbolic"},
        {"globe", "preferences-desktop-locale-symbolic"},
        {"person.2.wave.2.fill", "call-start-symbolic"},
        {"stop.circle.fill", "media-playback-stop-symbolic"},
        {"record.circle", "media-record-symbolic"},
        {"signature", "document-edit-symbolic"},
        {"printer", "printer-symbolic"},
        {"square.and.arrow.down", "document-save-symbolic"},
        {"character.book.closed", "accessories-dictionary-symbolic"},
        {"checklist", "checkbox-checked-symbolic"},
        {"pencil.line", "document-edit-symbolic"},
        {"waveform", "audio-x-generic-symbolic"},
        {"ellipsis.circle", "view-more-symbolic"},
        {"sparkles", "starred-symbolic"},
        {"hand.point.up.left.fill", "input-mouse-symbolic"},
        {"cursorarrow.click.2", "input-mouse-symbolic"},
        {"line.3.horizontal", "open-menu-symbolic"},
        {"arrow.down.right", "go-bottom-symbolic"},
        {"capsule.fill", "media-record-symbolic"},
        // The how-to guides' steps.
        {"arrow.uturn.left", "edit-undo-symbolic"},
        {"circle.grid.cross", "view-grid-symbolic"},
        {"slider.horizontal.3", "preferences-other-symbolic"},
        {"cursorarrow.click", "input-mouse-symbolic"},
        {"command", "input-keyboard-symbolic"},
        {"doc.fill", "x-office-document-symbolic"},
        {"doc.on.clipboard", "edit-paste-symbolic"},
        {"folder", "folder-symbolic"},
        {"hand.tap", "input-touchpad-symbolic"},
        {"leaf", "emblem-default-symbolic"},
        {"checkmark.circle", "object-select-symbolic"},
        {"list.bullet.clipboard", "view-list-bullet-symbolic"},
        {"list.number", "view-list-ordered-symbolic"},
        {"pencil.and.outline", "document-edit-symbolic"},
        {"scribble", "document-edit-symbolic"},
        {"plus.circle", "list-add-symbolic"},
        {"stop.circle", "media-playback-stop-symbolic"},
        {"text.cursor", "insert-text-symbolic"},
        {"video.fill", "camera-video-symbolic"},
        {"rectangle.dashed", "selection-mode-symbolic"},
    };
    return table.value(symbol, symbol);
}

}  // namespace PillIcons
