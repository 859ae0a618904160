#include "linux/speech/WhisperOptions.h"

#include <QDateTime>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <mutex>

#include "linux/process/ChildProcess.h"

namespace WhisperOptions {

namespace {

constexpr int helpWaitMs = 10000;

struct Read {
    QDateTime modified;
    qint64 size = 0;
    std::optional<QSet<QString>> options;
    QString problem;
};

std::mutex mutex;
QMap<QString, Read> cache;  // by program path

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
    } else if (!help.waitForFinished(helpWaitMs)) {
        help.kill();
        help.waitForFinished();
        read.problem = QFileInfo(program).fileName() + QStringLiteral(" --help did not finish");
    } else {
        const QSet<QString> options = listed(QString::fromLocal8Bit(help.readAll()));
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
