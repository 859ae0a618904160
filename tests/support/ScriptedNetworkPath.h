#pragma once
// Double of the network path: online or not as the test sets it; `setOnline` reports a change the way
// the system would.
#include "platform/NetworkPath.h"

class ScriptedNetworkPath final : public NetworkPath {
public:
    explicit ScriptedNetworkPath(bool online = true) : online_(online) {}
    bool online() override { return online_; }
    void watch(std::function<void(bool online)> changed) override { changed_ = std::move(changed); }
    void setOnline(bool online) {
        if (online == online_) return;
        online_ = online;
        if (changed_) changed_(online);
    }

private:
    bool online_;
    std::function<void(bool)> changed_;
};
