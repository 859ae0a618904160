/*
 * Reduces Qt's reachability levels to one usable-or-not flag, read on demand by online() and
 * passed to the watcher only when it flips. The flag starts as true, so without a backend online()
 * keeps answering true.
 */
#include "linux/network/QtNetworkPath.h"

#include <QNetworkInformation>

#include "core/Log.h"

namespace {

QNetworkInformation* information() {
    // The load is tried once per process, so a failure is logged once and not retried.
    static const bool loaded = [] {
        const bool ok = QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability);
        if (!ok) slog(QStringLiteral("network: no network information on this system, assuming online"));
        return ok;
    }();
    return loaded ? QNetworkInformation::instance() : nullptr;
}

// Any level but Disconnected counts, so a step from Online to Site reports no change.
bool usable(QNetworkInformation::Reachability reachability) {
    return reachability != QNetworkInformation::Reachability::Disconnected;
}

}  // namespace

QtNetworkPath::QtNetworkPath(QObject* parent) : QObject(parent) {
    if (QNetworkInformation* info = information()) {
        last_ = usable(info->reachability());
        connect(info, &QNetworkInformation::reachabilityChanged, this, [this](auto reachability) {
            const bool now = usable(reachability);
            if (now == last_) return;
            last_ = now;
            if (changed_) changed_(now);
        });
    }
}

bool QtNetworkPath::online() {
    if (QNetworkInformation* info = information()) last_ = usable(info->reachability());
    return last_;
}

void QtNetworkPath::watch(std::function<void(bool online)> changed) { changed_ = std::move(changed); }
