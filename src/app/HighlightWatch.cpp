#include "app/HighlightWatch.h"

#include <QCoreApplication>
#include <QTextBoundaryFinder>

#include "app/ToolDispatch.h"
#include "app/fixes/ToneOffers.h"
#include "app/seams/FixSeams.h"
#include "core/LiveState.h"
#include "core/Log.h"
#include "core/Settings.h"
#include "input/Paster.h"
#include "input/Selection.h"
#include "pill/DockPill.h"
#include "pill/Pill.h"
#include "pill/ToolKeys.h"

namespace {
// User-perceived characters, up to `limit` + 1.
int characters(const QString& text, int limit) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int n = 0;
    while (finder.toNextBoundary() > 0 && n <= limit) ++n;
    return n;
}
}  // namespace

HighlightWatch::HighlightWatch(Parts parts) : parts_(std::move(parts)) {}

HighlightWatch::~HighlightWatch() { selCheck_.cancel(); }

void HighlightWatch::watchHighlights() {
    if (pointer_) return;
    pointer_ = PointerWatch::shared().watch([this](const PointerEvent& e) {
        if (!e.down && e.button == 1) event();
    });
    keys_ = KeyWatch::shared().watch([this](const KeyEvent& e) {
        // Only the release of a key pressed with Shift held: a selection made from the keyboard, not
        // typing. Shift itself may come up first.
        if (e.ours || e.modifier()) return;
        if (e.down) {
            if (e.flags & KeyFlag::Shift)
                shifted_.insert(e.keyCode);
            else
                shifted_.remove(e.keyCode);
            return;
        }
        if (shifted_.remove(e.keyCode)) event();
    });
}

void HighlightWatch::event() {
    selCheck_.cancel();
    selCheck_ = Clock::shared().after(debounce, [self = std::weak_ptr<HighlightWatch*>(self_)] {
        if (auto me = self.lock()) (*me)->checkHighlight();
    });
}

void HighlightWatch::checkHighlight() {
    if (!Settings::shared().boolean(QString::fromLatin1(Pill::Key::offerOnHighlight), true)) return;
    if (!parts_.idle() || !LiveState::shared().typingAllowed()) return;
    const std::optional<RunningApp> front = Apps::shared().frontmost();
    if (!front || front->pid == QCoreApplication::applicationPid() || Apps::isTerminal(*front)) return;
    gotHighlight(Selection::axSelected(), *front);
}

void HighlightWatch::gotHighlight(const std::optional<QString>& text, const RunningApp& app) {
    if (!parts_.idle()) return;
    const std::optional<RunningApp> front = Apps::shared().frontmost();
    if (!front || front->pid != app.pid) return;
    const QString t = text ? text->trimmed() : QString();
    QString& lastOffered = parts_.lastOffered;
    if (t.isEmpty()) {
        if (parts_.tones.massageAsking() && parts_.fixer.showing()) parts_.fixer.hide();
        lastOffered.clear();
        return;
    }
    const int n = ToolDispatch::wordCount(t);
    if (n >= 20 && t != lastOffered) {
        const QString nudge = n >= 60 ? QString::number(n) + QStringLiteral(" words · Crux sums it up · ") +
                                            ToolKeys::label(QStringLiteral("crux")).value_or(QString())
                                      : QStringLiteral("Proofread or Massage this · ") +
                                            ToolKeys::label(QStringLiteral("pill")).value_or(QString());
        parts_.pill.suggest(nudge, 4);
    }
    if (n < 8) return;
    if (characters(t, 4000) > 4000 || t == lastOffered) return;
    if (Paster::noTextBox(app, AxRef()) || !Paster::focusedIsEditable(app)) return;
    if (parts_.fixer.showing() && !parts_.tones.massageAsking()) return;
    lastOffered = t;
    slog(QStringLiteral("highlight: %1 words in %2 · offered Massage")
             .arg(n)
             .arg(app.name.isEmpty() ? QStringLiteral("?") : app.name));
    // As pasted long ago: the in-place fixer never deletes by keys text Parlune did not type.
    parts_.tones.offerTones(t, app, QDateTime::fromMSecsSinceEpoch(0, Qt::UTC), true,
                            QStringLiteral("Highlighted %1 words").arg(n));
}
