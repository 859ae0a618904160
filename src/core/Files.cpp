#include "core/Files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <algorithm>
#include <cerrno>

#include "core/Clock.h"
#include "core/Log.h"

namespace Files {

bool privateFolder(const QString& path) {
    const QByteArray native = QFile::encodeName(path);
    if (native.isEmpty() || (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)) return false;
    struct stat st {};
    if (::lstat(native.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) return false;
    return (st.st_mode & 077) == 0 || ::chmod(native.constData(), st.st_mode & 0700) == 0;
}

namespace {
bool isLink(const QByteArray& native) {
    struct stat st {};
    return ::lstat(native.constData(), &st) == 0 && S_ISLNK(st.st_mode);
}
}  // namespace

bool setLinkAside(const QString& path) {
    const QByteArray native = QFile::encodeName(path);
    if (!isLink(native)) return true;
    const QFileInfo info(path);
    const QString stamp = Clock::shared().now().toLocalTime().toString(QStringLiteral("yyyy-MM-dd-HHmmss"));
    const QString aside = info.fileName() + QStringLiteral(".link-") + stamp;
    // rename() moves the link, not what it leads to.
    if (::rename(native.constData(), QFile::encodeName(info.dir().filePath(aside)).constData()) != 0) {
        slog(info.fileName() + QStringLiteral(" is a link and could not be moved aside; not writing through it"));
        return false;
    }
    slog(info.fileName() + QStringLiteral(" was a link; kept it as ") + aside + QStringLiteral(" and wrote a file"));
    return true;
}

bool writeAtomic(const QString& path, const QByteArray& data, bool privateFile) {
    // QSaveFile writes to what a link leads to; the store's file must be its own.
    if (!setLinkAside(path)) return false;
    QSaveFile file(path);
    if (privateFile) {
        // QSaveFile creates its temporary with the default mode; open it ourselves first so the secret
        // never exists with wider permissions, even briefly.
        if (!file.open(QIODevice::WriteOnly)) return false;
        if (!file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
            file.cancelWriting();
            return false;
        }
    } else if (!file.open(QIODevice::WriteOnly)) {
        return false;
    }
    if (file.write(data) != data.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

int openOwn(const QString& path, int flags) {
    const QByteArray native = QFile::encodeName(path);
    // Not blocking: a pipe with no reader is refused at once instead of hanging the writer.
    const int how = flags | O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK;
    int fd = ::open(native.constData(), how, 0600);
    if (fd < 0 && errno == ELOOP && setLinkAside(path)) fd = ::open(native.constData(), how, 0600);
    if (fd < 0) return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        errno = EINVAL;
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

void ownCopy(const QString& path, qint64 limit) {
    if (!isLink(QFile::encodeName(path))) return;
    const QByteArray content = read(path, limit).value_or(QByteArray());
    if (setLinkAside(path)) writeAtomic(path, content, true);
}

std::optional<QByteArray> read(const QString& path, qint64 limit) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return std::nullopt;
    const auto tooLarge = [&] {
        slog(QFileInfo(path).fileName() + QStringLiteral(" is larger than any such file can be; not read"));
        ::close(fd);
        return std::nullopt;
    };
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return std::nullopt;
    }
    if (st.st_size > limit) return tooLarge();
    QByteArray bytes;
    bytes.reserve(qsizetype(st.st_size));
    char chunk[65536];
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0) break;
        // Never past the bound, should the file grow while it is read.
        if (bytes.size() + n > limit) return tooLarge();
        bytes.append(chunk, qsizetype(n));
    }
    ::close(fd);
    return bytes;
}

std::optional<Start> readStart(const QString& path, qint64 count) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return std::nullopt;
    struct stat st {};
    std::optional<Start> start;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        QByteArray bytes(qsizetype(std::clamp<qint64>(count, 0, st.st_size)), Qt::Uninitialized);
        const ssize_t n = ::pread(fd, bytes.data(), size_t(bytes.size()), 0);
        if (n >= 0) start = Start{bytes.left(qsizetype(n)), qint64(st.st_size)};
    }
    ::close(fd);
    return start;
}

bool isPlainName(const QString& name) {
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
           !name.contains(QLatin1Char('/')) && !name.contains(QChar(0));
}

std::optional<QString> inside(const QString& folder, const QString& name, const QString& area) {
    if (!isPlainName(name)) {
        slog(area + ": refused file name " + name);
        return std::nullopt;
    }
    return QDir(folder).filePath(name);
}

}  // namespace Files
