#pragma once
// Whether the computer has a usable network path, and news when that changes. Asked and reported on the
// event loop's thread.
#include <functional>

class NetworkPath {
public:
    virtual ~NetworkPath() = default;
    // True unless the system says there is no network (an unknown state counts as usable: a send that
    // then fails is simply tried again later).
    virtual bool online() = 0;
    // `changed` hears every change of `online()` from now on (one listener; a new one replaces it).
    virtual void watch(std::function<void(bool online)> changed) = 0;
};
