#include "core/Settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>
#include <QThread>

#include "core/Files.h"

namespace {
constexpr qint64 settingsLimit = 16LL << 20;  // a few hundred settings; more is not ours
}  // namespace

Settings& Settings::shared() {
    static Settings* instance = new Settings();  // lives until exit, read from any thread
    return *instance;
}

std::unique_ptr<QSettings> Settings::open() {
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    const QString path = QDir(dir).filePath(QStringLiteral("Parlune/Parlune.conf"));
    // QSettings writes to what a link leads to: the settings become a file of their own first.
    Files::ownCopy(path, settingsLimit);
    return std::make_unique<QSettings>(path, QSettings::IniFormat);
}

void Settings::resetForTests() {
    QMutexLocker lock(&mutex_);
    store_ = open();
}

Settings::Settings() {
    store_ = open();
    if (QCoreApplication* app = QCoreApplication::instance()) moveToThread(app->thread());
}

bool Settings::contains(const QString& key) const {
    QMutexLocker lock(&mutex_);
    return store_->contains(key);
}

QVariant Settings::value(const QString& key, const QVariant& fallback) const {
    QMutexLocker lock(&mutex_);
    return store_->value(key, fallback);
}

QString Settings::string(const QString& key, const QString& fallback) const {
    const QVariant v = value(key);
    return v.isValid() ? v.toString() : fallback;
}

bool Settings::boolean(const QString& key, bool fallback) const {
    const QVariant v = value(key);
    if (!v.isValid()) return fallback;
    // INI files give text back: accept the forms a person would write.
    const QString s = v.toString().trimmed().toLower();
    if (s == QLatin1String("true") || s == QLatin1String("1") || s == QLatin1String("yes")) return true;
    if (s == QLatin1String("false") || s == QLatin1String("0") || s == QLatin1String("no")) return false;
    return fallback;
}

int Settings::integer(const QString& key, int fallback) const {
    const QVariant v = value(key);
    bool ok = false;
    const int n = v.toInt(&ok);
    if (ok) return n;
    const double d = v.toDouble(&ok);
    return ok ? int(d) : fallback;
}

double Settings::number(const QString& key, double fallback) const {
    const QVariant v = value(key);
    bool ok = false;
    const double d = v.toDouble(&ok);
    return ok ? d : fallback;
}

void Settings::set(const QString& key, const QVariant& value) {
    {
        QMutexLocker lock(&mutex_);
        if (store_->contains(key) && store_->value(key) == value) return;
        store_->setValue(key, value);
    }
    announce(key);
}

void Settings::remove(const QString& key) {
    {
        QMutexLocker lock(&mutex_);
        if (!store_->contains(key)) return;
        store_->remove(key);
    }
    announce(key);
}

void Settings::sync() {
    QMutexLocker lock(&mutex_);
    store_->sync();
}

void Settings::announce(const QString& key) {
    if (QThread::currentThread() == thread())
        emit changed(key);
    else
        QMetaObject::invokeMethod(
            this, [this, key] { emit changed(key); }, Qt::QueuedConnection);
}

std::optional<QString> Settings::environment(const char* name) {
    const QString v = qEnvironmentVariable(name);
    if (v.isEmpty()) return std::nullopt;
    return v;
}
