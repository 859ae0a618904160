#include "core/Log.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "core/Clock.h"
#include "core/Iso8601.h"
#include "core/Paths.h"
#include "core/SerialQueue.h"

namespace {
constexpr qint64 rotateAbove = 2'000'000;

SerialQueue& queue() {
    static SerialQueue* q = new SerialQueue(QStringLiteral("parlune.log"));  // outlives every caller
    return *q;
}

// Touched only on the queue.
bool checked = false;
QFile* handle = nullptr;

QString logPath() { return QDir(Paths::dir()).filePath(QStringLiteral("parlune.log")); }
}  // namespace

void slog(const QString& message) {
    const QDateTime at = Clock::shared().now();
    queue().async([at, message] { SLog::write(Iso8601::format(at) + QLatin1Char(' ') + message + QLatin1Char('\n')); });
}

namespace SLog {

void write(const QString& line) {
    const QString path = logPath();
    if (!checked) {
        checked = true;
        QFileInfo info(path);
        if (info.exists() && info.size() > rotateAbove) {
            const QString old = QDir(Paths::dir()).filePath(QStringLiteral("parlune.old.log"));
            QFile::remove(old);
            QFile::rename(path, old);
        }
    }
    if (!handle) {
        auto* file = new QFile(path);
        if (!file->open(QIODevice::WriteOnly | QIODevice::Append)) {
            delete file;  // dropped; the next line tries again
            return;
        }
        handle = file;
    }
    const QByteArray bytes = line.toUtf8();
    handle->write(bytes);
    handle->flush();
}

void flush() { queue().drain(); }

void resetForTests() {
    queue().sync([] {
        delete handle;
        handle = nullptr;
        checked = false;
    });
}

}  // namespace SLog
