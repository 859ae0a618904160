#include "screenrec/ScreenRecording.h"

#include <QDir>
#include <cmath>

#include "core/Paths.h"

QString ScreenRecording::time(double seconds) {
    const long long s = std::isfinite(seconds) && seconds > 0 ? (long long)seconds : 0;
    if (s >= 3600) return QString::asprintf("%lld:%02lld:%02lld", s / 3600, (s / 60) % 60, s % 60);
    return QString::asprintf("%lld:%02lld", s / 60, s % 60);
}

namespace RecordingStore {
QString dir() { return Paths::file(QStringLiteral("Recordings")); }
}  // namespace RecordingStore
