/*
 * Hands out the installed on-device model, or a shared unavailable one while the installed pointer
 * is null.
 */
#include "linux/ondevice/UnavailableOnDeviceModel.h"

#include <atomic>

namespace {
std::atomic<OnDeviceModel*> installed{nullptr};
}

OnDeviceModel& OnDeviceModel::shared() {
    static UnavailableOnDeviceModel none;
    OnDeviceModel* model = installed.load();
    return model ? *model : none;
}

void OnDeviceModel::setShared(OnDeviceModel* model) { installed = model; }
