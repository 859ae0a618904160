#include "cleanup/ModelGate.h"

#include "model/LocalModel.h"
#include "platform/OnDeviceModel.h"

namespace Cleaner {

bool localEngineOpen() { return LocalModel::setting() != QLatin1String("apple") && LocalModel::backend().has_value(); }

bool modelGateOpen() { return localEngineOpen() || OnDeviceModel::shared().available(); }

}  // namespace Cleaner
