#pragma once
// A built-in engine double: whether it can run and the base address it gives (a stand-in engine's, or
// none for an engine that cannot be started). Installs itself while it lives.
#include <atomic>
#include <optional>

#include "model/BuiltInEngine.h"

class ScriptedBuiltInEngine final : public BuiltInEngine {
public:
    ScriptedBuiltInEngine(bool canRun, std::optional<QString> base) : canRun_(canRun), base_(std::move(base)) {
        BuiltInEngine::setShared(this);
    }
    ~ScriptedBuiltInEngine() override { BuiltInEngine::setShared(nullptr); }

    bool canRun() const override { return canRun_; }
    std::optional<QString> ensureRunning() override {
        ++ensureCalls;
        return base_;
    }
    void stop() override {}

    std::atomic<int> ensureCalls{0};

private:
    bool canRun_;
    std::optional<QString> base_;
};
