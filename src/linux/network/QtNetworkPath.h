#pragma once
// The network path from Qt's network information backend. Without a backend (no NetworkManager on the
// bus) the state is unknown, which counts as usable, and no changes are ever reported.
#include <QObject>

#include "platform/NetworkPath.h"

class QtNetworkPath final : public QObject, public NetworkPath {
    Q_OBJECT
public:
    explicit QtNetworkPath(QObject* parent = nullptr);
    bool online() override;
    void watch(std::function<void(bool online)> changed) override;

private:
    std::function<void(bool)> changed_;
    bool last_ = true;
};
