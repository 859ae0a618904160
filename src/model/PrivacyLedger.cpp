#include "model/PrivacyLedger.h"

#include <QCoreApplication>

#include "core/Settings.h"

namespace {
const QString requestsKey = QStringLiteral("ledger.requests");
const QString bytesKey = QStringLiteral("ledger.bytes");
const QString downloadKey = QStringLiteral("ledger.download");

qint64 stored(const QString& key) {
    bool ok = false;
    const qint64 n = Settings::shared().value(key).toLongLong(&ok);
    return ok ? n : 0;
}
}  // namespace

PrivacyLedger& PrivacyLedger::shared() {
    static PrivacyLedger* instance = new PrivacyLedger();  // lives until exit
    return *instance;
}

PrivacyLedger::PrivacyLedger() {
    if (QCoreApplication* app = QCoreApplication::instance()) moveToThread(app->thread());
    reload();
}

void PrivacyLedger::reload() {
    localRequests_ = stored(requestsKey);
    localBytes_ = stored(bytesKey);
    downloadBytes_ = stored(downloadKey);
}

void PrivacyLedger::recordLocal(qint64 bytes) {
    QMetaObject::invokeMethod(
        this,
        [this, bytes] {
            localRequests_ += 1;
            localBytes_ += bytes;
            Settings::shared().set(requestsKey, localRequests_);
            Settings::shared().set(bytesKey, localBytes_);
            emit changed();
        },
        Qt::QueuedConnection);
}

void PrivacyLedger::recordDownload(qint64 bytes) {
    QMetaObject::invokeMethod(
        this,
        [this, bytes] {
            downloadBytes_ += bytes;
            Settings::shared().set(downloadKey, downloadBytes_);
            emit changed();
        },
        Qt::QueuedConnection);
}
