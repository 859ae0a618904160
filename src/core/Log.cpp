#include "core/Log.h"

#include <fcntl.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cstdlib>
#include <mutex>

#include "core/Clock.h"
#include "core/Files.h"
#include "core/Iso8601.h"
#include "core/Paths.h"
#include "core/SerialQueue.h"

namespace {
constexpr qint64 rotateAbove = 2'000'000;

// Lines are handed over under this lock; once the application is gone no more are taken, so the queue's
// thread is never left writing while the process exits and the libraries' statics are torn down.
std::mutex handOver;
bool exiting = false;

SerialQueue& queue();

void finishAtExit() {
    {
        std::lock_guard lock(handOver);
        exiting = true;
    }
    queue().drain();
}

SerialQueue& queue() {
    static SerialQueue* q = new SerialQueue(QStringLiteral("parlune.log"));  // outlives every caller
    return *q;
}

// Touched only on the queue.
bool checked = false;
QFile* handle = nullptr;

QString logPath() { return QDir(Paths::dir()).filePath(QStringLiteral("parlune.log")); }

bool breaksLine(char16_t c) { return c < 0x20 || (c >= 0x7f && c <= 0x9f) || c == 0x2028 || c == 0x2029; }

// `message` as one line: line breaks, tabs and other control characters written as \\n, \\r, \\t, \\xhh
// (and the Unicode line and paragraph separators as \\u2028, \\u2029).
QString escaped(const QString& message) {
    // Most messages have nothing to escape: no copy then.
    const auto first = std::find_if(message.begin(), message.end(), [](QChar c) { return breaksLine(c.unicode()); });
    if (first == message.end()) return message;
    QString out = message.left(first - message.begin());
    out.reserve(message.size() + 8);
    for (auto it = first; it != message.end(); ++it) {
        const char16_t c = it->unicode();
        if (!breaksLine(c))
            out += *it;
        else if (c == u'\n')
            out += QLatin1String("\\n");
        else if (c == u'\r')
            out += QLatin1String("\\r");
        else if (c == u'\t')
            out += QLatin1String("\\t");
        else if (c < 0x100)
            out += QStringLiteral("\\x") + QString::number(c, 16).rightJustified(2, QLatin1Char('0'));
        else
            out += QStringLiteral("\\u") + QString::number(c, 16);
    }
    return out;
}
}  // namespace

void slog(const QString& message) {
    const QDateTime at = Clock::shared().now();
    // A message never starts a line of its own: a name read from a file cannot pass for a log line.
    QString text = escaped(message);
    SerialQueue& q = queue();
    // When the application object goes, the log writes what it has and takes no more lines.
    static std::once_flag registered;
    if (QCoreApplication::instance()) std::call_once(registered, [] { qAddPostRoutine(finishAtExit); });
    std::lock_guard lock(handOver);
    if (exiting) return;
    q.async([at, text = std::move(text)] {
        SLog::write(Iso8601::format(at) + QLatin1Char(' ') + text + QLatin1Char('\n'));
    });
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
        // A file of its own: a link where the log goes is set aside, not written through.
        const int fd = Files::openOwn(path, O_APPEND);
        auto* file = new QFile;
        if (fd < 0 || !file->open(fd, QIODevice::WriteOnly | QIODevice::Append, QFileDevice::AutoCloseHandle)) {
            if (fd >= 0) ::close(fd);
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
