#pragma once
// The pointer watcher on X11: XInput2 raw button events on the root window (every application's clicks,
// during grabs too), read on the event loop through a connection of its own; the pointer's position
// comes from the same connection.
#include <QSocketNotifier>
#include <memory>
#include <vector>

#include "platform/PointerWatch.h"
#include "linux/x11/X11Display.h"

class X11PointerWatcher final : public PointerWatch {
public:
    bool available() override;
    Handle watch(Handler handler) override;

    static X11PointerWatcher& instance();

private:
    X11PointerWatcher() = default;
    bool start();
    void drain();

    bool started_ = false;
    XDisplayPtr display_ = nullptr;
    int xinput_ = 0;
    std::unique_ptr<QSocketNotifier> notifier_;
    std::vector<std::weak_ptr<Handler>> handlers_;
};
