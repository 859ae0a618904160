#pragma once
// The user's settings: one QSettings file (~/.config/Parlune/Parlune.conf) behind one object. Keys are
// the program's lowerCamelCase names; every reader passes its own default. `changed(key)` tells
// observers a value changed, whichever part of the program changed it.
#include <QObject>
#include <QMutex>
#include <QSettings>
#include <QString>
#include <QVariant>
#include <memory>
#include <optional>

class Settings : public QObject {
    Q_OBJECT
public:
    static Settings& shared();

    bool contains(const QString& key) const;
    QVariant value(const QString& key, const QVariant& fallback = {}) const;
    QString string(const QString& key, const QString& fallback = {}) const;
    bool boolean(const QString& key, bool fallback) const;
    int integer(const QString& key, int fallback) const;
    double number(const QString& key, double fallback) const;

    // Stores `value` and emits `changed(key)` when the stored value differs. Callable from any thread;
    // the signal is delivered on the event loop.
    void set(const QString& key, const QVariant& value);
    void remove(const QString& key);
    void sync();

    // An environment variable that overrides a setting (PARLUNE_ENGINE and the like); none when unset or empty.
    static std::optional<QString> environment(const char* name);

    // Reopens the settings file from the current environment (tests give each case a fresh home).
    void resetForTests();

signals:
    void changed(const QString& key);

private:
    Settings();
    static std::unique_ptr<QSettings> open();
    void announce(const QString& key);

    mutable QMutex mutex_;
    std::unique_ptr<QSettings> store_;
};
