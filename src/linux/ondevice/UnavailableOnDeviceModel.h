#pragma once
// The on-device model of this desktop: there is none, so it is never available and answers nothing.
#include "platform/OnDeviceModel.h"

class UnavailableOnDeviceModel final : public OnDeviceModel {
public:
    bool available() override { return false; }
    OnDeviceAnswer respond(const OnDeviceRequest&, std::stop_token) override {
        return {std::nullopt, QStringLiteral("the on-device model is not available on this computer")};
    }
};
