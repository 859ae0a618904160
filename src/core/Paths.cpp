#include "core/Paths.h"

#include <sys/stat.h>

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QStandardPaths>
#include <initializer_list>

#include "core/Clock.h"
#include "core/Log.h"
#include "core/StoreQueue.h"

namespace {
QMutex mutex;
QString cachedDir;
QString cachedAudio;

// Takes every right of group and others from `path` (and gives the owner a folder's full rights); a
// link is never followed, a failure is ignored.
void tighten(const QString& path) {
    const QByteArray native = QFile::encodeName(path);
    struct stat info {};
    if (::lstat(native.constData(), &info) != 0) return;
    const mode_t mode = info.st_mode & 07777;
    mode_t wanted = mode;
    if (S_ISDIR(info.st_mode))
        wanted = 0700;
    else if (S_ISREG(info.st_mode))
        wanted = mode & 0700;
    if (wanted != mode) ::chmod(native.constData(), wanted);
}

void tightenTree(const QString& root) {
    QFileInfo top(root);
    if (top.isSymLink() || !top.isDir()) return;
    tighten(root);
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);  // links to folders are not entered
    while (it.hasNext()) tighten(it.next());
}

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
        ::mkdir(QFile::encodeName(cachedAudio).constData(), 0700);  // a failure (it exists) is ignored
    }
    return cachedAudio;
}

bool setAside(const QString& path) { return StoreSaves::setAside(path, {}); }

void makePrivate() {
    ::umask(077);
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    for (const QString& folder : {dir(), QDir(config).filePath(QStringLiteral("Parlune"))}) tightenTree(folder);
}

void resetForTests() {
    QMutexLocker lock(&mutex);
    cachedDir.clear();
    cachedAudio.clear();
}

}  // namespace Paths
