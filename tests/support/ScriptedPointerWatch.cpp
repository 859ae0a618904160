#include "support/ScriptedPointerWatch.h"

ScriptedPointerWatch::ScriptedPointerWatch() { PointerWatch::setShared(this); }

ScriptedPointerWatch::~ScriptedPointerWatch() { PointerWatch::setShared(nullptr); }

void ScriptedPointerWatch::press(int button, QPoint at) { deliver({button, true, at}); }

void ScriptedPointerWatch::release(int button, QPoint at) { deliver({button, false, at}); }

void ScriptedPointerWatch::click(int button, QPoint at) {
    press(button, at);
    release(button, at);
}

int ScriptedPointerWatch::watches() const {
    int n = 0;
    for (const auto& weak : handlers_) n += !weak.expired();
    return n;
}

PointerWatch::Handle ScriptedPointerWatch::watch(Handler handler) {
    auto shared = std::make_shared<Handler>(std::move(handler));
    handlers_.push_back(shared);
    return shared;
}

void ScriptedPointerWatch::deliver(const PointerEvent& event) {
    const auto handlers = handlers_;
    for (const auto& weak : handlers)
        if (auto handler = weak.lock()) (*handler)(event);
}
