/*
 * Holds one shot's picture with the marks and crop laid over it, and carries them to disk,
 * clipboard and printer. Edits change only the lists in memory; redraw then renders the marks onto
 * the base picture and signals the change. Saving writes the marked picture over the shot's file
 * and makes it the new base, while the first untouched version stays beside it for revert. Changes
 * to the record go through store, which updates the model's copy and the stored one together.
 */
#include "screenshots/EditorModel.h"

#include <QDir>
#include <QFile>
#include <QImageReader>
#include <cstdio>

#include "core/Files.h"
#include "core/Log.h"
#include "core/Uuid.h"
#include "screenshots/MarkRenderer.h"
#include "screenshots/ShotStore.h"
#include "screenshots/TextReader.h"

EditorModel::EditorModel(const Shot& shot, ShotStore& store, Hooks hooks)
    : shot_(shot), store_(store), hooks_(std::move(hooks)) {
    load();
}

std::optional<QString> EditorModel::pathOf(const QString& name) const { return store_.pathOf(name); }

void EditorModel::message(const QString& title, const std::optional<QString>& detail) {
    if (hooks_.message) hooks_.message(title, detail);
}

// A picture that cannot be read leaves base_ as it was. After a failed first load it is null, and
// saving, copying and printing then do nothing.
void EditorModel::load() {
    if (const auto path = pathOf(shot_.file)) {
        QImageReader reader(*path);
        const QImage image = reader.read();
        if (!image.isNull()) base_ = image;
    }
    redraw();
}

void EditorModel::redraw() {
    if (!base_.isNull()) {
        const QImage out = MarkRenderer::render(base_, marks_);
        // A failed rendering keeps the last good picture on show; the signal goes out either way.
        if (!out.isNull()) rendered_ = out;
    }
    emit modelChanged();
}

void EditorModel::add(const Mark& mark) {
    marks_.append(mark);
    // A new mark starts a new history, so marks undone earlier can no longer be redone.
    undone_.clear();
    redraw();
}

// Takes back the newest mark; the crop goes only when no marks are left.
void EditorModel::undo() {
    if (!marks_.isEmpty()) {
        undone_.append(marks_.takeLast());
        redraw();
    } else if (crop_) {
        crop_.reset();  // a crop taken back is not redone
        emit modelChanged();
    }
}

void EditorModel::redo() {
    if (undone_.isEmpty()) return;
    marks_.append(undone_.takeLast());
    redraw();
}

void EditorModel::clear() {
    undone_.clear();
    // Pushed in reverse, because redo takes from the end: marks A, B, C are kept as C, B, A, and
    // redo brings back A first, in the order they were drawn.
    for (auto it = marks_.rbegin(); it != marks_.rend(); ++it) undone_.append(*it);
    marks_.clear();
    crop_.reset();
    redraw();
}

void EditorModel::setCrop(const std::optional<QRectF>& crop) {
    crop_ = crop;
    emit modelChanged();
}

void EditorModel::setMarks(const QList<Mark>& marks) {
    marks_ = marks;
    redraw();
}

// Rendered afresh because rendered_ leaves the crop out: the editor shows the whole picture, while
// saving, copying and printing use the cropped one.
QImage EditorModel::result() const { return MarkRenderer::render(base_, marks_, crop_); }

// The edit runs twice, on the model's copy and on the stored record, so it must set values and not
// toggle or add to them. The first run keeps the model right even when the store returns no
// record.
void EditorModel::store(const std::function<void(Shot&)>& edit) {
    edit(shot_);
    // By id, on the record as it stands now: words read meanwhile or a star set on the tile stay.
    if (const auto stored = store_.change(shot_.id, edit)) shot_ = *stored;
}

bool EditorModel::save() {
    if (base_.isNull()) return false;
    const QImage out = result();
    if (out.isNull()) return false;
    const auto file = pathOf(shot_.file);
    if (!file) return false;
    const auto png = ShotImage::pngData(out);
    auto failed = [this](const QString& why) {
        slog(QStringLiteral("screenshot: couldn't save the marks: ") + why);
        message(QStringLiteral("Couldn't save the screenshot"), why);
        return false;
    };
    if (!png) return failed(QStringLiteral("The picture couldn't be encoded."));
    std::optional<QString> original = shot_.original;
    // Only the first save makes the copy. Later ones find the name in the record, so the kept file
    // stays the untouched picture and is not replaced by one with earlier marks.
    const bool firstSave = !original;
    if (firstSave) {
        // The untouched picture is kept before anything is written over it, or nothing is written.
        const QString name = QStringLiteral("original-") + shot_.file;
        const auto kept = pathOf(name);
        if (!kept) return failed(QStringLiteral("The picture's name can't hold a kept original."));
        // QFile::copy does not overwrite, so a leftover file of that name would make it fail.
        QFile::remove(*kept);
        if (!QFile::copy(*file, *kept)) return failed(QStringLiteral("The original couldn't be kept beside it."));
        original = name;
    }
    if (!Files::writeAtomic(*file, *png)) {
        // The record does not name the copy yet, so after a failed first save nothing would refer
        // to it.
        if (firstSave) QFile::remove(*pathOf(*original));
        return failed(QStringLiteral("The picture couldn't be written."));
    }
    // Found out before the marks are cleared below.
    const bool blurred =
        std::any_of(marks_.begin(), marks_.end(), [](const Mark& m) { return m.kind == Mark::Kind::blur; });
    if (shot_.kind == QLatin1String("shot")) {
        if (hooks_.copy) hooks_.copy(out);
        message(QStringLiteral("Copied with your marks"), QStringLiteral("Ready to paste anywhere with Ctrl+V."));
    }
    if (blurred) {
        // The blur hides words in the saved picture, not in the kept first version: told after the
        // copy's message, so both are seen.
        const QString title = QStringLiteral("The unblurred original is kept");
        const QString detail = QStringLiteral("Use Go back to the original, or delete the screenshot, to remove it.");
        if (hooks_.notice)
            hooks_.notice(title, detail);
        else
            message(title, detail);
    }
    const QSize size = out.size();
    store([&](Shot& s) {
        s.original = original;
        s.width = size.width();
        s.height = size.height();
    });
    // The marks and the crop are now part of the base picture. They have to be emptied before the
    // redraw, or the marks would be drawn a second time and the next save would crop again.
    base_ = out;
    undone_.clear();
    crop_.reset();
    marks_.clear();
    redraw();
    // The words come back to the store, not to this model: the window may be closed by then (Done
    // saves and closes at once).
    const QUuid id = shot_.id;
    ShotStore* store = &store_;
    TextReader::read(out, store, [store, id](std::optional<QString> words) {
        if (words) store->setText(id, *words);
    });
    return true;
}

bool EditorModel::revert() {
    if (!shot_.original) return false;
    const auto file = pathOf(shot_.file), kept = pathOf(*shot_.original);
    auto failed = [this](const QString& why) {
        slog(QStringLiteral("screenshot: couldn't go back to the original: ") + why);
        message(QStringLiteral("Couldn't go back to the original"), why);
        return false;
    };
    if (!file || !kept || !QFile::exists(*kept)) return failed(QStringLiteral("The kept original is missing."));
    // Through a copy beside it, renamed over the picture: a failed step leaves the picture as it was.
    const QString temp = *file + QStringLiteral(".reverting");
    QFile::remove(temp);
    if (!QFile::copy(*kept, temp)) return failed(QStringLiteral("The original couldn't be copied."));
    // On POSIX systems std::rename replaces an existing file in one step, whereas QFile::rename
    // refuses when the target exists.
    if (std::rename(QFile::encodeName(temp).constData(), QFile::encodeName(*file).constData()) != 0) {
        QFile::remove(temp);
        return failed(QStringLiteral("The picture couldn't be replaced."));
    }
    // The marks were placed on the picture just replaced, so they go before load draws the old
    // one. The record still names the original, and a later save does not copy it again.
    marks_.clear();
    undone_.clear();
    crop_.reset();
    load();
    if (!base_.isNull()) {
        const QSize size = base_.size();
        store([&](Shot& s) {
            s.width = size.width();
            s.height = size.height();
        });
    }
    return true;
}

// Copies the picture with its unsaved marks and crop; nothing is written to disk.
void EditorModel::copyImage() {
    if (base_.isNull()) return;
    const QImage out = result();
    if (!out.isNull() && hooks_.copy) hooks_.copy(out);
}

void EditorModel::printIt() {
    if (base_.isNull()) return;
    const QImage out = result();
    if (out.isNull() || !hooks_.print) return;
    hooks_.print(out, shot_.app.isEmpty() ? QStringLiteral("Screenshot") : QStringLiteral("Screenshot · ") + shot_.app);
}

void EditorModel::setStarred(bool starred) {
    store([&](Shot& s) { s.starred = starred; });
    emit modelChanged();
}

void EditorModel::saveNote() {
    // Copied out first so that the note can also be set on the store's own record, whose other
    // fields stay as they are.
    const QString note = shot_.note;
    store([&](Shot& s) { s.note = note; });
}
