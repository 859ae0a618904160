#include "app/InstanceLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "core/Files.h"
#include "core/Paths.h"

namespace {
constexpr qsizetype longestRecord = 4096;  // a socket path is at most 107 bytes; more is not a record

QString absoluteEnv(const char* name) {
    const QString value = qEnvironmentVariable(name);
    return QDir::isAbsolutePath(value) ? QDir::cleanPath(value) : QString();
}

QString tag() {
    const QByteArray folder = InstanceLock::dataFolder().toUtf8();
    return QString::fromLatin1(QCryptographicHash::hash(folder, QCryptographicHash::Sha256).toHex().left(16));
}

bool fitsSocket(const QString& path) {
    return !path.isEmpty() && size_t(QFile::encodeName(path).size()) < sizeof(sockaddr_un::sun_path);
}

QString errnoText() { return QString::fromLocal8Bit(std::strerror(errno)); }
}  // namespace

InstanceLock::~InstanceLock() {
    if (fd_ >= 0) ::close(fd_);  // lets go of the lock
}

QString InstanceLock::dataFolder() {
    char resolved[PATH_MAX];
    if (!::realpath(QFile::encodeName(Paths::dir()).constData(), resolved)) return {};
    return QFile::decodeName(resolved);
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
    const QString data = dataFolder();
    return data.isEmpty() ? QString() : QDir(data).filePath(QStringLiteral("instance.lock"));
}

QString InstanceLock::socketPath() {
    if (const std::optional<QString> dir = folder()) {
        const QString path = QDir(*dir).filePath(QStringLiteral("parlune-") + tag());
        if (fitsSocket(path)) return path;
    }
    // The data folder is the user's alone as well; a deep one may not fit a socket's path.
    const QString data = dataFolder();
    const QString inData = data.isEmpty() ? QString() : QDir(data).filePath(QStringLiteral("instance.socket"));
    return fitsSocket(inData) ? inData : QString();
}

QString InstanceLock::runningSocket() {
    const QString lock = lockPath();
    if (!lock.isEmpty()) {
        const int fd = ::open(QFile::encodeName(lock).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
        if (fd >= 0) {
            char buffer[longestRecord];
            const ssize_t n = ::pread(fd, buffer, sizeof buffer, 0);
            ::close(fd);
            const QByteArray text(buffer, n > 0 ? qsizetype(n) : 0);
            const qsizetype end = text.indexOf('\n');
            const QString recorded = end > 0 ? QFile::decodeName(text.left(end)) : QString();
            if (QDir::isAbsolutePath(recorded) && fitsSocket(recorded)) return recorded;
        }
    }
    return socketPath();  // the holder has not written it yet, or an older one does not
}

bool InstanceLock::take() {
    if (fd_ >= 0) return true;
    const QString path = lockPath();
    if (path.isEmpty()) {
        error_ = QStringLiteral("no data folder for the instance lock (%1)").arg(Paths::dir());
        return false;
    }
    // Never through a link: the lock is this folder's, and a link would make another folder's.
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    if (fd < 0) {
        error_ = QStringLiteral("cannot open %1: %2").arg(path, errnoText());
        return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::getuid()) {
        error_ = QStringLiteral("%1 is not a file of this user's").arg(path);
        ::close(fd);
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

bool InstanceLock::record(const QString& socket) {
    if (fd_ < 0) return false;
    const QByteArray line = QFile::encodeName(socket) + '\n';
    return ::ftruncate(fd_, 0) == 0 && ::pwrite(fd_, line.constData(), size_t(line.size()), 0) == line.size();
}
