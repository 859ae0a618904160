// The watch of the user's clicks and key presses in other applications: while there has been none since
// a paste, the in-place fixer may still use keys on that paste.
#include <QCursor>

#include "core/Clock.h"
#include "correction/InPlaceFix.h"
#include "correction/OutsideInputState.h"
#include "input/OwnEvent.h"
#include "input/OwnWindows.h"
#include "platform/KeyWatch.h"

namespace InPlaceFix {

namespace {
QDateTime lastOutside;  // invalid: the distant past
QDateTime lastForeign;
std::function<void(const OutsideInput&)> hook;
KeyWatch::Handle keyWatch;
KeyWatch::Handle clickWatch;

void record(const OutsideInput& input, bool foreign) {
    const QDateTime now = Clock::shared().now();
    lastOutside = now;
    if (foreign) lastForeign = now;
    if (hook) {
        auto call = hook;  // the hook may replace itself
        call(input);
    }
}
}  // namespace

namespace OutsideInputState {
QDateTime lastForeign() { return InPlaceFix::lastForeign; }
}  // namespace OutsideInputState

void startWatching() {
    if (keyWatch || clickWatch) return;
    KeyWatch& watch = KeyWatch::shared();
    keyWatch = watch.watch([](const KeyEvent& event) {
        if (!event.down || event.modifier()) return;
        if (OwnEvent::tagged(event.ours, event.tag)) return;
        // Input aimed at one of our own windows is not outside input.
        if (!event.ours && OwnWindows::focused()) return;
        record(OutsideInput{OutsideInput::Kind::key, event.keyCode, event.flags}, !event.ours);
    });
    clickWatch = watch.watchClicks([](int button) {
        if (button != 1 && button != 3) return;
        if (OwnWindows::under(QCursor::pos())) return;
        record(OutsideInput{button == 1 ? OutsideInput::Kind::leftClick : OutsideInput::Kind::rightClick, 0, 0}, true);
    });
}

QDateTime lastOutsideInput() { return lastOutside; }
void setLastOutsideInput(const QDateTime& when) { lastOutside = when; }
void setOnOutsideInput(std::function<void(const OutsideInput&)> newHook) { hook = std::move(newHook); }
void noteOutsideInput(const OutsideInput& input) { record(input, true); }

void resetForTests() {
    lastOutside = QDateTime();
    lastForeign = QDateTime();
    hook = nullptr;
    keyWatch.reset();
    clickWatch.reset();
    ApplyState::reset();
}

}  // namespace InPlaceFix
