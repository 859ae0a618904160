#include "cleanup/ModelGate.h"

#include "model/LocalModel.h"
#include "platform/OnDeviceModel.h"

namespace Cleaner {

bool localEngineOpen() { return LocalModel::setting() != QLatin1String("apple") && LocalModel::backend().has_value(); }

bool modelGateOpen() { return localEngineOpen() || OnDeviceModel::shared().available(); }

QString needsModel(const QString& doing) {
    return doing + QStringLiteral(" needs a language model on this computer, and none is set up. Download one "
                                  "in Settings → Engine, then try again.");
}

}  // namespace Cleaner
