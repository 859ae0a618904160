#include "core/Files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <cerrno>

#include "core/Log.h"

namespace Files {

bool privateFolder(const QString& path) {
    const QByteArray native = QFile::encodeName(path);
    if (native.isEmpty() || (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)) return false;
    struct stat st {};
    if (::lstat(native.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) return false;
    return (st.st_mode & 077) == 0 || ::chmod(native.constData(), st.st_mode & 0700) == 0;
}

bool writeAtomic(const QString& path, const QByteArray& data, bool privateFile) {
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

std::optional<QByteArray> read(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    return file.readAll();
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
