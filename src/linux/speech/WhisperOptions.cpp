#include "linux/speech/WhisperOptions.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <algorithm>
#include <mutex>

#include "linux/process/ChildProcess.h"

namespace WhisperOptions {

namespace {

constexpr int helpWaitMs = 10000;
// A real option list is a few kilobytes; a program that prints without end (some other program named in
// the setting) is cut off here, rather than filling memory until the wait is over.
constexpr qint64 helpMostBytes = 1 << 20;

struct Read {
    QDateTime modified;
    qint64 size = 0;
    std::optional<QSet<QString>> options;
    QString problem;
};

std::mutex mutex;
QMap<QString, Read> cache;  // by program path

// What the started program prints until it ends, read as it comes: more than helpMostBytes ends the
// reading (and the program) there; none when it has not ended within the wait (it is ended).
std::optional<QByteArray> helpOutput(QProcess& help) {
    QByteArray text;
    const QDeadlineTimer deadline(helpWaitMs);
    for (;;) {
        text += help.read(helpMostBytes + 1 - text.size());
        if (text.size() > helpMostBytes || help.state() == QProcess::NotRunning || deadline.hasExpired()) break;
        help.waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime())));
    }
    const bool ended = help.state() == QProcess::NotRunning;
    if (!ended) {
        help.kill();
        help.waitForFinished();
    }
    if (!ended && text.size() <= helpMostBytes) return std::nullopt;
    return text;
}

}  // namespace

QSet<QString> listed(const QString& helpText) {
    static const QRegularExpression option(QStringLiteral("\\A--?[A-Za-z][A-Za-z0-9-]*\\z"));
    QSet<QString> out;
    for (const QString& line : helpText.split(QLatin1Char('\n'))) {
        const QString head = line.section(QLatin1Char('['), 0, 0).trimmed();
        if (!head.startsWith(QLatin1Char('-'))) continue;  // the usage line, section titles, blank lines
        for (QString word : head.split(QRegularExpression(QStringLiteral("[\\s,]+")), Qt::SkipEmptyParts))
            if (option.match(word).hasMatch()) out.insert(word);
    }
    return out;
}

std::optional<QSet<QString>> of(const QString& program, QString* problem) {
    const QFileInfo file(program);
    const QDateTime modified = file.lastModified();
    {
        std::lock_guard guard(mutex);
        const auto known = cache.constFind(program);
        if (known != cache.constEnd() && known->modified == modified && known->size == file.size()) {
            if (!known->options && problem) *problem = known->problem;
            return known->options;
        }
    }
    Read read{modified, file.size(), std::nullopt, QString()};
    QProcess help;
    QProcessEnvironment environment;
    for (const QString& variable : ChildProcess::serverEnvironment())
        environment.insert(variable.section(QLatin1Char('='), 0, 0), variable.section(QLatin1Char('='), 1));
    help.setProcessEnvironment(environment);
    help.setProcessChannelMode(QProcess::MergedChannels);
    help.setWorkingDirectory(file.absolutePath());
    help.start(program, {QStringLiteral("--help")});
    if (!help.waitForStarted(helpWaitMs)) {
        read.problem = QFileInfo(program).fileName() + QStringLiteral(" --help could not run (") + help.errorString() +
                       QLatin1Char(')');
    } else if (const std::optional<QByteArray> text = helpOutput(help); !text) {
        read.problem = QFileInfo(program).fileName() + QStringLiteral(" --help did not finish");
    } else if (text->size() > helpMostBytes) {
        read.problem = QFileInfo(program).fileName() + QStringLiteral(" --help printed more than an option list");
    } else {
        const QSet<QString> options = listed(QString::fromLocal8Bit(*text));
        if (options.isEmpty())
            read.problem = QFileInfo(program).fileName() + QStringLiteral(" --help listed no options");
        else
            read.options = options;
    }
    std::lock_guard guard(mutex);
    cache.insert(program, read);
    if (!read.options && problem) *problem = read.problem;
    return read.options;
}

void forget() {
    std::lock_guard guard(mutex);
    cache.clear();
}

}  // namespace WhisperOptions
