/*
 * Runs one pick at a time from a single static state: the open panels, the caller's callback and
 * the application that was in front. A stored callback is what counts as an open pick. pick stores
 * it and puts a panel on each screen; a panel's answer comes back through done, which takes the
 * panels down, gives the front back and only then calls the callback.
 */
#include "screenshots/ui/AreaPicker.h"

#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTimer>

#include "platform/ScreenWindows.h"
#include "screenshots/ShotGeometry.h"
#include "screenshots/ui/PickerView.h"

namespace AreaPicker {

namespace {
struct State {
    // A QPointer turns null when its panel is destroyed elsewhere, so views and done can skip it.
    QList<QPointer<PickerView>> windows;
    std::function<void(Result)> finish;
    std::optional<RunningApp> previous;
};
State& state() {
    static State s;
    return s;
}
}  // namespace

QPointF primaryOrigin() {
    const QScreen* primary = QGuiApplication::primaryScreen();
    return primary ? QPointF(primary->geometry().topLeft()) : QPointF();
}

bool isOpen() { return bool(state().finish); }

QList<PickerView*> views() {
    QList<PickerView*> out;
    for (const auto& v : state().windows)
        if (v) out.append(v.data());
    return out;
}

void pick(bool windowMode, const QList<Frozen>& screens, std::function<void(Result)> finish) {
    done(std::nullopt);  // a pick still open ends first
    State& s = state();
    s.finish = std::move(finish);
    if (screens.isEmpty()) {
        // Nothing to show and nothing that could end it: answered at once.
        QTimer::singleShot(0, [] { done(std::nullopt); });
        return;
    }
    const auto front = Apps::shared().frontmost();
    // Nothing is remembered when this application is itself in front, so done then leaves the
    // activation alone.
    s.previous = front && front->pid != QCoreApplication::applicationPid() ? front : std::nullopt;
    for (const Frozen& screen : screens) {
        auto* view = new PickerView(screen, [](Result r) { done(r); });
        if (windowMode) view->setWindowMode(true);
        s.windows.append(view);
        view->show();
        view->raise();
    }
    // The keys go to the panel under the pointer (the first one when the pointer is on none).
    PickerView* key = s.windows.front();
    for (const auto& v : s.windows)
        if (v->geometry().contains(QCursor::pos())) {
            key = v;
            break;
        }
    key->activateWindow();
    key->setFocus();
    key->grabKeyboard();
}

void done(const Result& result) {
    State& s = state();
    if (!s.finish) return;
    // Taken out before the teardown, so a second done returns at once and the callback may itself
    // start a new pick. A moved-from std::function may still test true, hence the explicit
    // nullptr.
    auto finish = std::move(s.finish);
    s.finish = nullptr;
    for (const auto& v : s.windows)
        if (v) {
            v->releaseKeyboard();
            v->hide();
            v->deleteLater();
        }
    s.windows.clear();
    if (s.previous) {
        if (!Apps::shared().isActive(*s.previous)) Apps::shared().activate(*s.previous);
        s.previous.reset();
    }
    finish(result);
}

std::optional<QRectF> windowRect(const QPointF& point) {
    ScreenWindows& list = ScreenWindows::shared();
    const auto windows = list.windows();
    if (!windows) return std::nullopt;
    return ShotGeometry::windowAt(*windows, point, QCoreApplication::applicationPid(), list.currentDesktop(),
                                  primaryOrigin());
}

void setWindowMode(bool on) {
    for (const auto& v : state().windows)
        if (v) v->setWindowMode(on);
}

}  // namespace AreaPicker
