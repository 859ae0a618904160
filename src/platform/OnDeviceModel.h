#pragma once
// The system's on-device language model: whether one is available, and one structured request to it.
// Each request is a conversation of its own (instructions, no tools) that lives only for that request.
// On this desktop there is no system model (ondevice/ reports it unavailable); tests install a scripted one.
#include <QString>
#include <nlohmann/json.hpp>
#include <optional>
#include <stop_token>

struct OnDeviceRequest {
    QString instructions;
    QString prompt;
    nlohmann::ordered_json schema;      // the answer's schema (JSON Schema), included in the prompt
    std::optional<double> temperature;  // unset: the model's own default
    std::optional<int> maxTokens;       // unset: the model's own default
};

struct OnDeviceAnswer {
    std::optional<nlohmann::json> content;  // the generated content, a JSON object, when the request succeeded
    QString error;                          // the model's description of the failure otherwise
};

class OnDeviceModel {
public:
    virtual ~OnDeviceModel() = default;

    // True only when the default model can answer now; every reason for not answering counts alike.
    virtual bool available() = 0;

    // One request. A stop request cancels it: the call then returns soon, with an error.
    virtual OnDeviceAnswer respond(const OnDeviceRequest& request, std::stop_token stop) = 0;

    // The model in use: this desktop's, unless a test installed another.
    static OnDeviceModel& shared();
    // Installs `model` (not owned); nullptr goes back to this desktop's.
    static void setShared(OnDeviceModel* model);
};
