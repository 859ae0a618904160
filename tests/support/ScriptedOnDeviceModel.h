#pragma once
// A scripted on-device model: present or not, answering each request from a script (a generated
// content, an error, or no answer until the request is stopped). Installs itself while it lives and
// records every request.
#include <QList>
#include <condition_variable>
#include <functional>
#include <mutex>

#include "platform/OnDeviceModel.h"

class ScriptedOnDeviceModel final : public OnDeviceModel {
public:
    struct Step {
        std::optional<nlohmann::json> content;
        QString error;
        bool hang = false;  // no answer until the request is stopped, then the error "cancelled"
        static Step answer(nlohmann::json content) { return {std::move(content), {}, false}; }
        static Step failure(QString error) { return {std::nullopt, std::move(error), false}; }
        static Step slow() { return {std::nullopt, {}, true}; }
    };

    explicit ScriptedOnDeviceModel(bool available = true);
    ~ScriptedOnDeviceModel() override;

    void setAvailable(bool available);
    // Answers, one per request, the last repeated; with none the model fails every request.
    void script(QList<Step> steps);

    // Called for every request as it arrives (set before the first request).
    std::function<void(const OnDeviceRequest&)> onRequest;

    QList<OnDeviceRequest> requests() const;
    // Waits (up to `seconds` of real time) until `count` requests arrived.
    bool waitForRequests(int count, double seconds = 20) const;
    int availabilityChecks() const;

    bool available() override;
    OnDeviceAnswer respond(const OnDeviceRequest& request, std::stop_token stop) override;

private:
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    bool available_;
    int checks_ = 0;
    QList<Step> steps_;
    QList<OnDeviceRequest> requests_;
};
