#include "support/ScriptedOnDeviceModel.h"

#include <chrono>
#include <stop_token>

ScriptedOnDeviceModel::ScriptedOnDeviceModel(bool available) : available_(available) { OnDeviceModel::setShared(this); }

ScriptedOnDeviceModel::~ScriptedOnDeviceModel() { OnDeviceModel::setShared(nullptr); }

void ScriptedOnDeviceModel::setAvailable(bool available) {
    std::lock_guard lock(mutex_);
    available_ = available;
}

void ScriptedOnDeviceModel::script(QList<Step> steps) {
    std::lock_guard lock(mutex_);
    steps_ = std::move(steps);
}

QList<OnDeviceRequest> ScriptedOnDeviceModel::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

bool ScriptedOnDeviceModel::waitForRequests(int count, double seconds) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::duration<double>(seconds), [&] { return requests_.size() >= count; });
}

int ScriptedOnDeviceModel::availabilityChecks() const {
    std::lock_guard lock(mutex_);
    return checks_;
}

bool ScriptedOnDeviceModel::available() {
    std::lock_guard lock(mutex_);
    ++checks_;
    return available_;
}

OnDeviceAnswer ScriptedOnDeviceModel::respond(const OnDeviceRequest& request, std::stop_token stop) {
    if (onRequest) onRequest(request);
    Step step = Step::failure(QStringLiteral("no answer scripted"));
    {
        std::lock_guard lock(mutex_);
        requests_.append(request);
        if (!steps_.isEmpty()) step = steps_.size() > 1 ? steps_.takeFirst() : steps_.first();
    }
    changed_.notify_all();
    if (step.hang) {
        std::mutex wait;
        std::condition_variable_any stopped;
        std::unique_lock lock(wait);
        stopped.wait(lock, stop, [] { return false; });
        return {std::nullopt, QStringLiteral("cancelled")};
    }
    return {step.content, step.error};
}
