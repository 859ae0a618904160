#include "app/InstanceLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <cerrno>
#include <cstring>

#include "core/Files.h"
#include "core/Paths.h"

namespace {

QString absoluteEnv(const char* name) {
    const QString value = qEnvironmentVariable(name);
    return QDir::isAbsolutePath(value) ? QDir::cleanPath(value) : QString();
}

QString tag() {
    const QByteArray folder = QDir(Paths::dir()).absolutePath().toUtf8();
    return QString::fromLatin1(QCryptographicHash::hash(folder, QCryptographicHash::Sha256).toHex().left(16));
}

}  // namespace

InstanceLock::~InstanceLock() {
    if (fd_ >= 0) ::close(fd_);  // lets go of the lock
}

bool InstanceLock::isPrivateFolder(const QString& path) {
    struct stat st {};
    if (path.isEmpty() || ::lstat(QFile::encodeName(path).constData(), &st) != 0) return false;
    return S_ISDIR(st.st_mode) && st.st_uid == ::getuid() && (st.st_mode & 077) == 0;
}

std::optional<QString> InstanceLock::folder() {
    const QString runtime = absoluteEnv("XDG_RUNTIME_DIR");
    if (isPrivateFolder(runtime)) return runtime;
    // No runtime folder of the user's own: the shared temporary folder would let anyone who can
    // compute the name put a socket there first, so the user's cache folder it is.
    QString cache = absoluteEnv("XDG_CACHE_HOME");
    if (cache.isEmpty()) cache = QDir::homePath() + QStringLiteral("/.cache");
    QDir().mkpath(cache);
    const QString parent = QDir(cache).filePath(QStringLiteral("Parlune"));
    const QString folder = QDir(parent).filePath(QStringLiteral("runtime"));
    if (!Files::privateFolder(parent) || !Files::privateFolder(folder)) return std::nullopt;
    return folder;
}

QString InstanceLock::lockPath() {
    const std::optional<QString> dir = folder();
    return dir ? QDir(*dir).filePath(QStringLiteral("parlune-") + tag() + QStringLiteral(".lock")) : QString();
}

QString InstanceLock::socketPath() {
    const std::optional<QString> dir = folder();
    return dir ? QDir(*dir).filePath(QStringLiteral("parlune-") + tag()) : QString();
}

bool InstanceLock::take() {
    if (fd_ >= 0) return true;
    const QString path = lockPath();
    if (path.isEmpty()) {
        error_ = QStringLiteral("no private folder for the instance lock (XDG_RUNTIME_DIR or ~/.cache)");
        return false;
    }
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        error_ = QStringLiteral("cannot open %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        error_.clear();  // held by a running Parlune
        ::close(fd);
        return false;
    }
    fd_ = fd;
    return true;
}
