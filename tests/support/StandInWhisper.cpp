#include "support/StandInWhisper.h"

#include <QDir>
#include <QFile>

#include "core/Files.h"
#include "core/Paths.h"
#include "core/Settings.h"
#include "linux/process/ChildProcess.h"
#include "support/TestHome.h"

namespace StandInWhisper {

namespace {

QString records() { return TestHome::root() + QStringLiteral("/whisper-standin"); }

// The parent of process `pid` (0 when it cannot be read).
pid_t parentOf(pid_t pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) return 0;
    const QByteArray line = stat.readAll();
    return pid_t(line.mid(line.lastIndexOf(')') + 2).split(' ').value(1).toInt());
}

}  // namespace

QString program() { return QStringLiteral(PARLUNE_BINARY_DIR "/tests/standin/whisper-server"); }

void setUp(const QString& model) {
    // Where the stand-in finds it through HOME, the one variable of the test's own a server child keeps.
    QDir().mkpath(records());
    Settings::shared().set(QStringLiteral("whisperBinary"), program());
    if (!model.isEmpty()) installModel(model);
}

void installModel(const QString& file, bool loads) {
    const QString dir = Paths::file(QStringLiteral("models"));
    QDir().mkpath(dir);
    Files::writeAtomic(QDir(dir).filePath(file), loads ? QByteArray("lmgg model") : QByteArray("not a model"));
}

void mode(const QString& modes) { Files::writeAtomic(records() + QStringLiteral("/mode"), modes.toUtf8()); }

void version(const QString& which) { Files::writeAtomic(records() + QStringLiteral("/version"), which.toUtf8()); }

int helpRuns() { return int(Files::read(records() + QStringLiteral("/whisper-helps")).value_or("").count('\n')); }

void answers(const nlohmann::json& list) {
    Files::writeAtomic(records() + QStringLiteral("/whisper-answers.json"), QByteArray::fromStdString(list.dump()));
}

QList<pid_t> starts() {
    QList<pid_t> out;
    for (const QByteArray& line : Files::read(records() + QStringLiteral("/whisper-starts")).value_or("").split('\n'))
        if (!line.isEmpty()) out.append(pid_t(line.toInt()));
    return out;
}

nlohmann::json record(pid_t pid) {
    const QByteArray text = Files::read(records() + QStringLiteral("/%1.json").arg(pid)).value_or("{}");
    return nlohmann::json::parse(text.toStdString(), nullptr, false);
}

QList<nlohmann::json> requests() {
    QList<nlohmann::json> out;
    for (const pid_t pid : starts()) {
        const nlohmann::json seen = record(pid);
        if (seen.is_object() && seen.contains("requests"))
            for (const nlohmann::json& request : seen["requests"]) out.append(request);
    }
    return out;
}

QList<pid_t> serverAndHelpers(pid_t pid) {
    QList<pid_t> out{pid};
    for (pid_t up = parentOf(pid); up > 1 && ChildProcess::commandLine(up).value(0) != QLatin1String("/bin/sh");
         up = parentOf(up))
        out << up;
    return out;
}

}  // namespace StandInWhisper
