#include "core/Paths.h"

#include <sys/stat.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QStandardPaths>

#include "core/Clock.h"
#include "core/Log.h"

namespace {
QMutex mutex;
QString cachedDir;
QString cachedAudio;

QString makeDir() {
    QString base = qEnvironmentVariable("XDG_DATA_HOME");
    if (base.isEmpty() || !QDir::isAbsolutePath(base)) base = QDir::homePath() + QStringLiteral("/.local/share");
    const QString dir = QDir(base).filePath(QStringLiteral("Parlune"));
    if (!QFileInfo::exists(dir)) {
        // Made 0700 from the start, not changed afterwards, so nobody can open it in between: what the
        // user says stays theirs alone.
        QDir().mkpath(base);
        ::mkdir(QFile::encodeName(dir).constData(), 0700);
    }
    return dir;
}
}  // namespace

namespace Paths {

QString dir() {
    QMutexLocker lock(&mutex);
    if (cachedDir.isEmpty()) cachedDir = makeDir();
    return cachedDir;
}

QString file(const QString& name) { return QDir(dir()).filePath(name); }
QString words() { return file(QStringLiteral("words.json")); }
QString captures() { return file(QStringLiteral("captures.json")); }
QString historyReadable() { return file(QStringLiteral("Parlune history.md")); }

QString audio() {
    const QString base = dir();
    QMutexLocker lock(&mutex);
    if (cachedAudio.isEmpty()) {
        cachedAudio = QDir(base).filePath(QStringLiteral("audio"));
        QDir().mkpath(cachedAudio);
    }
    return cachedAudio;
}

bool setAside(const QString& path) {
    QFileInfo info(path);
    if (!info.exists() && !info.isSymLink()) return true;
    const QString stamp = Clock::shared().now().toLocalTime().toString(QStringLiteral("yyyy-MM-dd-HHmmss"));
    const QString target =
        info.dir().filePath(info.completeBaseName() + QStringLiteral(".unreadable-") + stamp + QStringLiteral(".json"));
    if (!QFile::rename(path, target)) {
        slog(info.fileName() + QStringLiteral(" wouldn't read and couldn't be moved aside; leaving it alone"));
        return false;
    }
    slog(info.fileName() + QStringLiteral(" wouldn't read; kept it as ") + QFileInfo(target).fileName());
    return true;
}

void resetForTests() {
    QMutexLocker lock(&mutex);
    cachedDir.clear();
    cachedAudio.clear();
}

}  // namespace Paths
