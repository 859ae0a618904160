// A stand-in for the engine's server program: listens where its arguments say ("--host", "--port"),
// answers "health" and "v1/chat/completions" in the same shape, and accepts chats only with the bearer
// key of the file named by "--api-key-file". It records, in its folder (PARLUNE_STANDIN_DIR when set,
// else "standin" in HOME: a server child gets no other variables), its process number in "starts" (one
// line per start) and in "<pid>.json" its arguments, its environment, its parent's command line and the
// requests it saw. The file "mode" there (comma-separated) changes how it behaves:
//   fail          exit with status 1 at once
//   delay=S       wait S seconds before listening (a slow start)
//   unhealthy=N   answer 503 to the first N health checks
//   die=N         exit at the Nth health check (dies while loading)
#include <unistd.h>

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QString>
#include <QStringList>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <nlohmann/json.hpp>
#include <thread>

#include "support/StandInEngine.h"
#include "support/StandInRecord.h"

extern char** environ;

namespace {

QString folder;
std::mutex recordLock;
nlohmann::json record;

void save() { StandInRecord::save(folder, record); }

void count(const char* what) {
    std::lock_guard guard(recordLock);
    record[what] = record.value(what, 0) + 1;
    save();
}

// The engine's two endpoints on a given port; `hook` may answer a request in place of them.
class Server : public StandInServer {
public:
    Server(int port, std::function<std::optional<Answer>(const Recorded&)> hook) : StandInServer(port) {
        script(QStringLiteral("/health"), {Answer::json({{"status", "ok"}})});
        script(QStringLiteral("/v1/chat/completions"), {StandInEngine::reply(QStringLiteral("{}"))});
        gate = std::move(hook);
        start();
    }
};

}  // namespace

int main(int argc, char** argv) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i) arguments.append(QString::fromLocal8Bit(argv[i]));
    auto option = [&](const char* name) {
        const qsizetype at = arguments.indexOf(QLatin1String(name));
        return at >= 0 && at + 1 < arguments.size() ? arguments[at + 1] : QString();
    };

    folder = qEnvironmentVariable("PARLUNE_STANDIN_DIR");
    if (folder.isEmpty() && qEnvironmentVariableIsSet("HOME"))
        folder = qEnvironmentVariable("HOME") + QStringLiteral("/standin");
    if (!QFileInfo(folder).isDir()) folder.clear();
    QString modes;
    {
        QFile file(folder + QStringLiteral("/mode"));
        if (!folder.isEmpty() && file.open(QIODevice::ReadOnly)) modes = QString::fromUtf8(file.readAll()).trimmed();
    }
    QStringList environment;
    for (char** variable = environ; *variable; ++variable) environment.append(QString::fromLocal8Bit(*variable));
    record = {{"pid", ::getpid()},
              {"arguments", StandInRecord::list(arguments.mid(1))},
              {"environment", StandInRecord::list(environment)},
              {"parent", StandInRecord::list(StandInRecord::commandLine(::getppid()))},
              {"health", 0},
              {"chat", 0},
              {"refused", 0}};
    save();
    StandInRecord::noteStart(folder, QStringLiteral("starts"));

    int unhealthy = 0, dieAt = 0;
    for (const QString& mode : modes.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QString name = mode.section(QLatin1Char('='), 0, 0);
        const QString value = mode.section(QLatin1Char('='), 1);
        if (name == QLatin1String("fail")) return 1;
        if (name == QLatin1String("delay"))
            std::this_thread::sleep_for(std::chrono::duration<double>(value.toDouble()));
        if (name == QLatin1String("unhealthy")) unhealthy = value.toInt();
        if (name == QLatin1String("die")) dieAt = value.toInt();
    }

    QFile keyFile(option("--api-key-file"));
    if (!keyFile.open(QIODevice::ReadOnly)) return 2;
    const QString key = QString::fromUtf8(keyFile.readAll());

    std::atomic<int> checks{0};
    auto hook = [&](const StandInServer::Recorded& request) -> std::optional<StandInServer::Answer> {
        if (request.path == QLatin1String("/health")) {
            count("health");
            const int n = ++checks;
            if (dieAt > 0 && n >= dieAt) std::_Exit(4);
            if (n <= unhealthy) return StandInServer::Answer::json({{"error", "Loading model"}}, 503);
            return std::nullopt;
        }
        if (request.headers.value(QStringLiteral("authorization")) != QStringLiteral("Bearer ") + key) {
            count("refused");
            return StandInServer::Answer::json({{"error", "Invalid API Key"}}, 401);
        }
        count("chat");
        return std::nullopt;
    };
    Server server(option("--port").toInt(), hook);
    if (server.port() < 0) return 3;
    for (;;) ::pause();  // until a signal ends it
}
