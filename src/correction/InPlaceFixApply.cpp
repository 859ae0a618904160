// Replacing a word in another application: accessibility first, then keys, then the clipboard.
#include <QGuiApplication>
#include <deque>
#include <memory>

#include "core/Clock.h"
#include "text/Characters.h"
#include "text/IcuRegex.h"
#include "text/UnicodeText.h"
#include "correction/InPlaceFix.h"
#include "correction/OutsideInputState.h"
#include "input/OwnEvent.h"
#include "input/Paster.h"
#include "input/Selection.h"
#include "platform/Accessibility.h"
#include "platform/Clipboard.h"
#include "platform/KeySender.h"
#include "platform/Keys.h"

namespace InPlaceFix {

namespace {

constexpr double kOrdinaryLimit = 120;  // seconds since the paste for keys in an ordinary application
constexpr double kTerminalLimit = 300;  // and in a terminal
constexpr int kTerminalMaxChars = 500;
constexpr double kSelectionActivateWait = 0.12;
constexpr double kKeysActivateWait = 0.15;
constexpr double kAfterSelectionTyped = 0.2;
constexpr double kBeforeCopy = 0.08;
constexpr double kAfterReplacement = 0.2;
constexpr double kAfterMiss = 0.06;
constexpr double kTerminalAfterDeletes = 0.06;
constexpr double kTerminalAfterTyping = 0.15;

enum class AxOutcome { replaced, selected, failed };

struct Request {
    QString heard, right, pasted;
    std::optional<RunningApp> app;
    QDateTime pastedAt;
    std::function<void(Result)> done;
};

std::deque<Request> waiting;
bool busy = false;

void runNext();

// Compared after lower-casing and collapsing white space, as an application may reflow blanks.
QString normal(const QString& text) { return UnicodeText::words(UnicodeText::lower(text)).join(QLatin1Char(' ')); }
bool same(const QString& a, const QString& b) { return normal(a) == normal(b); }

bool hasControl(const QString& text) {
    for (char32_t c : text.toUcs4())
        if (QChar::category(c) == QChar::Other_Control) return true;
    return false;
}

double secondsSince(const QDateTime& when) {
    if (!when.isValid()) return 1e12;
    return double(when.msecsTo(Clock::shared().now())) / 1000.0;
}

// No outside input since `pastedAt` (the distant past is earlier than every paste).
bool quietSince(const QDateTime& pastedAt) {
    const QDateTime last = lastOutsideInput();
    return !last.isValid() || (pastedAt.isValid() && last < pastedAt);
}

class Run : public std::enable_shared_from_this<Run> {
public:
    explicit Run(Request request) : r_(std::move(request)) {}

    void start() {
        const QList<TextRange> found = ranges(r_.heard, r_.pasted);
        if (found.isEmpty()) return finish(Result::notFound);
        word_ = found.first();
        typedWord_ = r_.pasted.mid(word_.location, word_.length);
        replacement_ = matchCase(r_.right, typedWord_);
        if (!r_.app) return copied();
        if (isTerminal(*r_.app)) return terminalWay();
        switch (viaAccessibility()) {
            case AxOutcome::replaced:
                return finish(Result::accessibility);
            case AxOutcome::selected:
                return inFront(kSelectionActivateWait, [self = shared_from_this()](bool front) {
                    if (!front) return self->copied();
                    self->typeOverSelection();
                });
            case AxOutcome::failed:
                return ordinaryKeys();
        }
    }

private:
    // --- accessibility ---

    AxOutcome viaAccessibility() {
        const AxFocus focus = Accessibility::shared().focused(r_.app->pid);
        const AxRef element = focus.status == AxFocus::Status::Found ? focus.element : nullptr;
        if (!element) return AxOutcome::failed;
        const std::optional<QString> value = element->value();
        if (!value) return AxOutcome::failed;
        const QString trimmed = UnicodeText::trimmed(r_.pasted);
        if (trimmed.isEmpty()) return AxOutcome::failed;
        const std::optional<AxTextRange> selection = element->selectedRange();
        const qsizetype caret = selection ? selection->location : value->size();

        // The occurrence of the pasted text whose end is nearest the caret; the earlier one on a tie.
        qsizetype hit = value->indexOf(trimmed);
        if (hit < 0) return AxOutcome::failed;
        for (qsizetype next = value->indexOf(trimmed, hit + 1); next >= 0; next = value->indexOf(trimmed, next + 1)) {
            const qsizetype best = std::abs(hit + trimmed.size() - caret);
            if (std::abs(next + trimmed.size() - caret) < best) hit = next;
        }
        const qsizetype leading = std::max<qsizetype>(0, r_.pasted.indexOf(trimmed));
        const qsizetype place = hit + word_.location - leading;
        if (place < 0 || value->size() < place + word_.length) return AxOutcome::failed;
        // The user changed the word since the paste: leave it.
        if (value->mid(place, word_.length).compare(typedWord_, Qt::CaseInsensitive) != 0) return AxOutcome::failed;

        if (!element->setSelectedRange(AxTextRange{int(place), int(word_.length)})) return AxOutcome::failed;
        if (element->setSelectedText(replacement_)) {
            const std::optional<QString> now = element->value();
            if (now && now->size() == value->size() - word_.length + replacement_.size() && *now != *value &&
                now->mid(place, replacement_.size()) == replacement_) {
                element->setSelectedRange(
                    AxTextRange{int(hit + trimmed.size() + replacement_.size() - word_.length), 0});
                return AxOutcome::replaced;
            }
        }
        const std::optional<QString> selected = element->selectedText();
        return selected && same(*selected, typedWord_) ? AxOutcome::selected : AxOutcome::failed;
    }

    void typeOverSelection() {
        if (!replacement_.isEmpty())
            Paster::paste(replacement_);
        else
            KeySender::shared().send(Keys::Delete, 0, OwnEvent::tag);
        after(kAfterSelectionTyped, [](Run& self) { self.finish(Result::accessibility); });
    }

    // --- keys ---

    void ordinaryKeys() {
        if (!quietSince(r_.pastedAt) || secondsSince(r_.pastedAt) >= kOrdinaryLimit) return copied();
        inFront(kKeysActivateWait, [self = shared_from_this()](bool front) {
            if (!front) return self->copied();
            self->outsideBefore_ = lastOutsideInput();
            self->keysStartedAt_ = Clock::shared().now();
            self->buildDistances();
            self->tryDistance(0);
        });
    }

    void buildDistances() {
        const QString tail = r_.pasted.mid(word_.end());
        static const IcuRegex trailing(QStringLiteral("\\s+$"));
        const int full = Characters::count(tail);
        const int shorter = Characters::count(trailing.replaceAll(tail, QString()));
        distances_ = {full};
        if (shorter != full) distances_.append(shorter);
    }

    void tryDistance(qsizetype index) {
        if (index >= distances_.size()) return copied();
        const int n = distances_[index];
        const int wordChars = Characters::count(typedWord_);
        keys(Keys::LeftArrow, n, 0, [index, n, wordChars](Run& self) {
            self.keys(Keys::LeftArrow, wordChars, KeyFlag::Shift, [index, n](Run& self) {
                self.after(kBeforeCopy, [index, n](Run& self) {
                    Selection::copySelected([self = self.shared_from_this(), index, n](std::optional<QString> got) {
                        if (got && same(*got, self->typedWord_)) return self->typeReplacement(n);
                        self->keys(Keys::RightArrow, 1, 0, [index, n](Run& self) {
                            self.keys(Keys::RightArrow, n, 0, [index](Run& self) {
                                self.after(kAfterMiss, [index](Run& self) { self.tryDistance(index + 1); });
                            });
                        });
                    });
                });
            });
        });
    }

    void typeReplacement(int n) {
        if (!replacement_.isEmpty())
            Paster::paste(replacement_);
        else
            KeySender::shared().send(Keys::Delete, 0, OwnEvent::tag);
        after(kAfterReplacement,
              [n](Run& self) { self.keys(Keys::RightArrow, n, 0, [](Run& self) { self.keysDone(); }); });
    }

    void terminalWay() {
        const QString retyped = replacement_ + r_.pasted.mid(word_.end());
        // A control character typed into a terminal could run a command: such text is only copied.
        const bool allowed = quietSince(r_.pastedAt) && secondsSince(r_.pastedAt) < kTerminalLimit &&
                             !r_.pasted.contains(QLatin1Char('\n')) &&
                             Characters::count(r_.pasted) <= kTerminalMaxChars && !hasControl(retyped);
        if (!allowed) return copied();
        inFront(kKeysActivateWait, [self = shared_from_this(), retyped](bool front) {
            if (!front) return self->copied();
            self->outsideBefore_ = lastOutsideInput();
            self->keysStartedAt_ = Clock::shared().now();
            const int deletes = Characters::count(self->r_.pasted.mid(self->word_.location));
            self->keys(Keys::Delete, deletes, 0, [retyped](Run& self) {
                self.after(kTerminalAfterDeletes, [retyped](Run& self) {
                    if (retyped.isEmpty()) return self.keysDone();
                    Paster::paste(retyped);
                    self.after(kTerminalAfterTyping, [](Run& self) { self.keysDone(); });
                });
            });
        });
    }

    // Our own copy key counts as outside input while the fix runs; afterwards only real input the user
    // gave during the fix stands, else the time from before the fix comes back.
    void keysDone() {
        const QDateTime foreign = OutsideInputState::lastForeign();
        setLastOutsideInput(foreign.isValid() && foreign >= keysStartedAt_ ? foreign : outsideBefore_);
        finish(Result::keystrokes);
    }

    // --- the clipboard ---

    void copied() {
        Clipboard& clipboard = Clipboard::shared();
        clipboard.clear();
        clipboard.setText(fixed(r_.pasted, r_.heard, r_.right));
        finish(Result::copied);
    }

    // --- helpers ---

    // Brings the target forward when it is not, then tells `then` whether it is the one in front.
    void inFront(double wait, std::function<void(bool)> then) {
        Apps& apps = Apps::shared();
        auto check = [app = *r_.app, then = std::move(then)] {
            const std::optional<RunningApp> front = Apps::shared().frontmost();
            then(front && front->pid == app.pid);
        };
        if (apps.isActive(*r_.app)) return check();
        apps.activate(*r_.app);
        Clock::shared().after(wait, [self = shared_from_this(), check] { check(); });
    }

    void after(double seconds, std::function<void(Run&)> fn) {
        Clock::shared().after(seconds, [self = shared_from_this(), fn = std::move(fn)] { fn(*self); });
    }

    // Presses `code` `times` times, pacing the presses so the application keeps up.
    void keys(quint16 code, int times, quint64 flags, std::function<void(Run&)> then) {
        if (times < 1) return then(*this);
        const double pause = times <= 80 ? 0.006 : 0.002;
        KeySender::shared().send(code, flags, OwnEvent::tag);
        after(pause, [code, times, flags, then = std::move(then)](Run& self) mutable {
            self.keys(code, times - 1, flags, std::move(then));
        });
    }

    void finish(Result result) {
        auto done = std::move(r_.done);
        if (done) done(result);
        busy = false;
        runNext();
    }

    Request r_;
    TextRange word_;
    QString typedWord_;
    QString replacement_;
    QList<int> distances_;
    QDateTime outsideBefore_;
    QDateTime keysStartedAt_;
};

void runNext() {
    if (busy || waiting.empty()) return;
    busy = true;
    Request next = std::move(waiting.front());
    waiting.pop_front();
    std::make_shared<Run>(std::move(next))->start();
}

}  // namespace

void apply(const QString& heard, const QString& right, const QString& pasted, const std::optional<RunningApp>& app,
           const QDateTime& pastedAt, std::function<void(Result)> done) {
    waiting.push_back(Request{heard, right, pasted, app, pastedAt, std::move(done)});
    runNext();
}

bool applying() { return busy || !waiting.empty(); }

namespace ApplyState {
void reset() {
    waiting.clear();
    busy = false;
}
}  // namespace ApplyState

}  // namespace InPlaceFix
