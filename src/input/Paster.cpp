#include "input/Paster.h"

#include <QTextBoundaryFinder>

#include "core/AppNotices.h"
#include "core/Clock.h"
#include "core/Log.h"
#include "input/EditKeys.h"
#include "input/OwnEvent.h"
#include "platform/Clipboard.h"

namespace {

// Times of the paste restore and the replace, in seconds.
constexpr double kCheckInterval = 0.15;
constexpr double kEarliestRestore = 0.6;
constexpr double kLatestRestore = 3.0;
constexpr double kActivateWait = 0.12;
constexpr double kFallbackWait = 0.2;
constexpr double kRaiseWait = 0.5;
constexpr double kSlack = 1e-9;  // sums of 0.15 s steps fall a hair short of their total
constexpr int kContext = 600;
constexpr int kMinContext = 3;
constexpr int kProofPrefix = 40;

// The borrowed clipboard of the current burst of pastes, and its pending check.
std::optional<ClipboardItems> savedClipboard;
Timer restoreWork;
// The primary selection, borrowed too when a terminal of the burst pastes from it, and its change count
// after the latest paste set it.
std::optional<ClipboardItems> savedSelection;
qint64 selectionCount = 0;

// Puts the primary selection back unless another program has taken it since: what it held, or nothing.
// False when its copy was not whole, so that it was left with the pasted text.
bool restoreSelection() {
    if (!savedSelection) return true;
    Clipboard& selection = Clipboard::selection();
    bool kept = true;
    if (selection.changeCount() == selectionCount) {
        if (savedSelection->isEmpty()) {
            selection.clear();
        } else if (keepsAll(*savedSelection)) {
            selection.write(*savedSelection);
        } else {
            kept = false;
            slog(QStringLiteral("paste: primary selection not put back: couldn't keep ") +
                 droppedFormats(*savedSelection).join(QStringLiteral(", ")));
        }
    }
    savedSelection.reset();
    return kept;
}

bool isOneOf(AxRole role, std::initializer_list<AxRole> roles) {
    for (AxRole r : roles)
        if (r == role) return true;
    return false;
}

const std::initializer_list<AxRole> textRoles{AxRole::TextField, AxRole::TextArea, AxRole::ComboBox,
                                              AxRole::SearchField};
const std::initializer_list<AxRole> nonTextRoles{
    AxRole::Button,   AxRole::Link,    AxRole::Image,    AxRole::StaticText,  AxRole::RadioButton, AxRole::CheckBox,
    AxRole::MenuItem, AxRole::Toolbar, AxRole::TabGroup, AxRole::PopUpButton, AxRole::Slider};
const std::initializer_list<AxRole> editableRoles{AxRole::TextField, AxRole::TextArea, AxRole::ComboBox};

int graphemes(const QString& text) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    while (finder.toNextBoundary() > 0) ++count;
    return count;
}

QString firstGraphemes(const QString& text, int n) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype end = 0;
    for (int i = 0; i < n; ++i) {
        const qsizetype next = finder.toNextBoundary();
        if (next < 0) return text;
        end = next;
    }
    return text.left(end);
}

QString lastGraphemes(const QString& text, int n) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    finder.toEnd();
    qsizetype start = text.size();
    for (int i = 0; i < n; ++i) {
        const qsizetype previous = finder.toPreviousBoundary();
        if (previous < 0) return text;
        start = previous;
    }
    return text.mid(start);
}

QString signature(const AxRef& window) {
    const std::optional<QPoint> at = window->position();
    return window->title() + QLatin1Char('@') + QString::number(at ? at->x() : 0) + QLatin1Char(',') +
           QString::number(at ? at->y() : 0);
}

void scheduleCheck(qint64 pasteCount, double pasteTime, std::optional<QString> before);

void check(qint64 pasteCount, double pasteTime, const std::optional<QString>& before) {
    Clipboard& clipboard = Clipboard::shared();
    const std::optional<QString> now = Paster::focusedValue();
    const bool changed = !before || !now || *before != *now;
    const double elapsed = Clock::shared().monotonic() - pasteTime;
    // A box that changed may have changed for another reason: where the clipboard sees the target's
    // request for the text, the paste has landed only once it asked; putting the old clipboard back
    // earlier would have the target paste that instead.
    const bool taken = clipboard.textTaken() || (savedSelection && Clipboard::selection().textTaken());
    const bool landed = changed && (!clipboard.seesTakes() || taken);
    if ((landed && elapsed >= kEarliestRestore - kSlack) || elapsed >= kLatestRestore - kSlack) {
        // Only a copy that gives the user their clipboard back is put back: one that lost a format (the
        // text of a huge clipboard, a password manager's mark that keeps the secret out of clipboard
        // history) would give back something else. The log says what became of the clipboard.
        QString without;   // what a copy put back left out
        QString notBack;   // why nothing was put back
        bool lost = false;  // the user's clipboard is gone: they are told
        if (clipboard.changeCount() != pasteCount) {
            notBack = QStringLiteral("another program has taken it since");
        } else if (!savedClipboard || savedClipboard->isEmpty()) {
            notBack = QStringLiteral("it was empty");
        } else if (keepsAll(*savedClipboard)) {
            clipboard.write(*savedClipboard);
            const QStringList left = droppedFormats(*savedClipboard);
            if (!left.isEmpty()) without = QStringLiteral(", without ") + left.join(QStringLiteral(", "));
        } else {
            lost = true;
            notBack = QStringLiteral("couldn't keep ") + droppedFormats(*savedClipboard).join(QStringLiteral(", "));
        }
        savedClipboard.reset();
        lost = !restoreSelection() || lost;
        restoreWork = Timer();
        if (!changed && notBack.isEmpty())
            slog(QStringLiteral("paste: box didn't change within 3 s; clipboard put back anyway") + without);
        else if (!changed)
            slog(QStringLiteral("paste: box didn't change within 3 s; clipboard not put back: ") + notBack);
        else if (lost && !notBack.isEmpty())
            slog(QStringLiteral("paste: clipboard not put back: ") + notBack);
        else if (!without.isEmpty())
            slog(QStringLiteral("paste: clipboard put back") + without);
        if (lost) emit AppNotices::shared().parluneClipboardNotKept();
        return;
    }
    scheduleCheck(pasteCount, pasteTime, before);
}

void scheduleCheck(qint64 pasteCount, double pasteTime, std::optional<QString> before) {
    restoreWork = Clock::shared().after(
        kCheckInterval, [pasteCount, pasteTime, before = std::move(before)] { check(pasteCount, pasteTime, before); });
}

// Waits (blocking, briefly) until the window manager has made `app`'s own window the active one.
bool waitUntilFront(const RunningApp& app) {
    Apps& apps = Apps::shared();
    const double until = Clock::shared().monotonic() + kRaiseWait;
    while (!apps.isFrontWindow(app)) {
        if (Clock::shared().monotonic() >= until) return false;
        Clock::shared().sleep(0.02);
    }
    return true;
}

void replaceNow(const QString& expect, const QString& replacement, const RunningApp& app,
                const std::function<void(bool)>& done) {
    const AxRef element = Paster::focused(app);
    if (!element) return done(false);
    const std::optional<QString> selected = element->selectedText();
    if (!selected) return done(false);
    if (selected->trimmed() != expect.trimmed()) return done(false);  // the highlight has moved
    const std::optional<QString> before = element->value();
    if (element->setSelectedText(replacement)) {
        const std::optional<QString> now = element->value();
        const bool unchanged = before && now && *before == *now;
        if (now && !unchanged && now->contains(firstGraphemes(replacement, kProofPrefix))) return done(true);
    }
    // The highlight is still selected, so a paste replaces it.
    const std::optional<QString> valueBefore = Paster::focusedValue();
    Paster::paste(replacement);
    Clock::shared().after(kFallbackWait, [done, valueBefore] {
        Clipboard& clipboard = Clipboard::shared();
        if (!clipboard.seesTakes()) return done(true);
        // Nothing asked for the text and the box did not change: the paste went nowhere, and the caller
        // must keep the text for the user.
        const std::optional<QString> valueNow = Paster::focusedValue();
        const bool boxChanged = valueBefore && valueNow && *valueBefore != *valueNow;
        done(clipboard.textTaken() || boxChanged);
    });
}

}  // namespace

namespace Paster {

void paste(const QString& given) {
    // A line break, tab or escape pasted into a terminal could run or change a command line.
    QString text = given;
    const std::optional<RunningApp> front = Apps::shared().frontmost();
    const TerminalPaste terminal = front ? Apps::terminalPaste(*front) : TerminalPaste::NotATerminal;
    if (terminal != TerminalPaste::NotATerminal)
        text.removeIf([](QChar c) { return c.category() == QChar::Other_Control; });
    Clipboard& clipboard = Clipboard::shared();
    // The copy always holds what the clipboard held before the first paste of a burst.
    if (!savedClipboard) savedClipboard = clipboard.copy();
    restoreWork.cancel();
    // Shift+Insert pastes the primary selection: it holds the text too until the restore.
    if (terminal == TerminalPaste::ShiftInsert) {
        Clipboard& selection = Clipboard::selection();
        if (!savedSelection) savedSelection = selection.copy();
        selection.setText(text);
        selectionCount = selection.changeCount();
    }
    clipboard.setText(text);
    const qint64 pasteCount = clipboard.changeCount();
    std::optional<QString> before = focusedValue();
    EditKeys::paste(front, OwnEvent::tag);
    const double pasteTime = Clock::shared().monotonic();
    scheduleCheck(pasteCount, pasteTime, std::move(before));
}

bool restorePending() { return savedClipboard.has_value() || savedSelection.has_value(); }

void replaceSelection(const QString& expect, const QString& replacement, const RunningApp& app,
                      std::function<void(bool)> done) {
    Apps& apps = Apps::shared();
    if (!apps.isActive(app)) {
        apps.activate(app);
        Clock::shared().after(kActivateWait, [expect, replacement, app, done = std::move(done)] {
            replaceNow(expect, replacement, app, done);
        });
        return;
    }
    replaceNow(expect, replacement, app, done);
}

AxRef focused(const RunningApp& app) {
    AxFocus focus = Accessibility::shared().focused(app.pid);
    return focus.status == AxFocus::Status::Found ? focus.element : nullptr;
}

std::optional<QString> focusedValue() {
    const AxRef element = Accessibility::shared().systemFocused();
    if (!element) return std::nullopt;
    return element->value();
}

std::optional<QString> textBeforeCursor(const RunningApp& app) {
    const AxRef element = focused(app);
    if (!element || element->passwordField()) return std::nullopt;
    const std::optional<QString> value = element->value();
    if (!value || value->isEmpty()) return std::nullopt;
    int caret = int(value->size());
    const std::optional<AxTextRange> range = element->selectedRange();
    if (range && range->location >= 0 && range->location <= caret) caret = range->location;
    const QString context = lastGraphemes(value->left(caret), kContext).trimmed();
    if (graphemes(context) < kMinContext) return std::nullopt;
    return context;
}

bool noTextBox(const RunningApp& app, const AxRef& start) {
    Accessibility& accessibility = Accessibility::shared();
    const AxFocus focus = accessibility.focused(app.pid);
    if (focus.status == AxFocus::Status::NoAnswer) {
        // Keys sent to a program that is stopped or hung wait until it wakes, when the clipboard holds the
        // user's own text again: what it would paste then is not the dictation.
        slog(QStringLiteral("no text box: ") + (app.name.isEmpty() ? QStringLiteral("?") : app.name) +
             QStringLiteral(" does not answer"));
        return true;
    }
    if (focus.status == AxFocus::Status::NoValue && start) return accessibility.hasFocusedWindow(app.pid);
    if (focus.status != AxFocus::Status::Found || !focus.element) return false;
    const AxRef& element = focus.element;
    if (start && element->same(*start)) return false;
    if (element->valueSettable()) return false;
    const AxRole role = element->role();
    if (isOneOf(role, textRoles)) return false;
    if (element->editable()) return false;
    if (isOneOf(role, nonTextRoles)) {
        slog(QStringLiteral("no text box: focus is on a ") + element->roleName() + QStringLiteral(" in ") +
             (app.name.isEmpty() ? QStringLiteral("?") : app.name));
        return true;
    }
    return false;
}

bool inPasswordField(const RunningApp& app) {
    const AxRef element = focused(app);
    return element && element->passwordField();
}

bool focusedIsEditable(const RunningApp& app) {
    const AxRef element = focused(app);
    if (!element) return false;
    return element->selectedTextSettable() || element->valueSettable() || isOneOf(element->role(), editableRoles) ||
           element->editable();
}

bool sameWindow(const AxRef& first, const AxRef& second) {
    const AxRef a = first ? first->window() : nullptr;
    if (!a) return true;
    const AxRef b = second ? second->window() : nullptr;
    if (!b) return true;
    if (a->same(*b)) return true;
    return signature(a) == signature(b);
}

bool refocus(const AxRef& element, const RunningApp& app) {
    if (!element) return false;
    if (const AxRef window = element->window()) {
        // The element's own window, which need not be the one the application was seen by: another window
        // of the same application may be in front. The window manager raises and activates it in its own time.
        Apps& apps = Apps::shared();
        const RunningApp own = apps.windowTitled(app, window->title()).value_or(app);
        if (!apps.isFrontWindow(own) && apps.activate(own)) waitUntilFront(own);
    }
    element->focus();
    const AxRef now = focused(app);
    return now && now->same(*element);
}

}  // namespace Paster
