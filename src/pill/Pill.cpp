#include "pill/Pill.h"

#include <QMutex>
#include <algorithm>
#include <cmath>

#include "core/Settings.h"

namespace Pill {

double num(const QString& key, double fallback) { return Settings::shared().number(key, fallback); }

bool on(const QString& key) { return Settings::shared().boolean(key, true); }

bool massageOnStored() { return Settings::shared().boolean(QString::fromLatin1(Key::massageOn), false); }

int massageWords() {
    const double n = num(QString::fromLatin1(Key::massageWords), Default::massageWords);
    if (!std::isfinite(n)) return int(Default::massageWords);
    return int(std::trunc(std::clamp(n, -1e9, 1e9)));
}

const QList<Preset>& presets() {
    static const QList<Preset> table = {
        {QStringLiteral("Quick"), 8, 4, 1.5, 0.4, 0.6},
        {QStringLiteral("Normal"), 20, 7, 3, 0.7, 1.4},
        {QStringLiteral("Relaxed"), 40, 12, 5, 1.1, 2.5},
    };
    return table;
}

void apply(const Preset& preset) {
    Settings& s = Settings::shared();
    s.set(QString::fromLatin1(Key::barStay), preset.bar);
    s.set(QString::fromLatin1(Key::askStay), preset.ask);
    s.set(QString::fromLatin1(Key::messageStay), preset.msg);
    s.set(QString::fromLatin1(Key::dialWait), preset.dial);
    s.set(QString::fromLatin1(Key::doneClose), preset.done);
}

std::optional<QString> presetInForce() {
    const double bar = num(QString::fromLatin1(Key::barStay), Default::barStay);
    const double ask = num(QString::fromLatin1(Key::askStay), Default::askStay);
    const double msg = num(QString::fromLatin1(Key::messageStay), Default::messageStay);
    const double dial = num(QString::fromLatin1(Key::dialWait), Default::dialWait);
    const double done = num(QString::fromLatin1(Key::doneClose), Default::doneClose);
    for (const Preset& p : presets()) {
        if (bar == p.bar && ask == p.ask && msg == p.msg && dial == p.dial && done == p.done) return p.name;
    }
    return std::nullopt;
}

namespace {
QMutex lookupMutex;
ToneLookup& lookup() {
    static ToneLookup fn;
    return fn;
}
}  // namespace

void setToneLookup(ToneLookup fn) {
    QMutexLocker lock(&lookupMutex);
    lookup() = std::move(fn);
}

bool massageAllowed(const std::optional<QString>& appId) {
    if (appId && !appId->isEmpty()) {
        ToneLookup fn;
        {
            QMutexLocker lock(&lookupMutex);
            fn = lookup();
        }
        if (fn) {
            if (const std::optional<QString> tones = fn(*appId)) return !tones->isEmpty();
        }
    }
    return massageOnStored();
}

}  // namespace Pill
