#include "platform/speech/WhisperServer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QThread>
#include <nlohmann/json.hpp>

#include "core/Paths.h"
#include "core/Settings.h"

namespace {

const QString label = QStringLiteral("speech server");

QString modelsDir() {
    const QString dir = Paths::file(QStringLiteral("models"));
    QDir().mkpath(dir);  // a failure shows later, as no model found
    return dir;
}

// True when `line` is exactly the command line we start: the server program, one of our models in our
// models folder, our fixed options, any port and a request path of our form.
bool isOurServer(const QStringList& line) {
    if (line.size() < 9 || QFileInfo(line[0]).fileName() != QLatin1String("whisper-server")) return false;
    const QString model = line[2];
    const bool ours = std::any_of(SpeechModels::all().begin(), SpeechModels::all().end(), [&](const SpeechModel& m) {
        return QDir::cleanPath(model) == QDir::cleanPath(QDir(modelsDir()).filePath(m.file));
    });
    if (!ours) return false;
    bool portOk = false;
    const int port = line[6].toInt(&portOk);
    return portOk && line.mid(1) == WhisperServer::arguments(model, port, line[8]) && line[8].size() == 33 &&
           std::all_of(line[8].begin() + 1, line[8].end(),
                       [](QChar c) { return c.isDigit() || (c >= 'a' && c <= 'f'); });
}

bool answersHealth(const QString& base, double timeout, std::stop_token stop) {
    const Http::Reply reply = ChildServer::health(base, timeout, stop);
    if (!reply.delivered || reply.status != 200) return false;
    const nlohmann::json body = nlohmann::json::parse(reply.body.toStdString(), nullptr, false);
    return body.is_object() && body.value("status", std::string()) == "ok";
}

}  // namespace

WhisperServer& WhisperServer::shared() {
    static WhisperServer* own = new WhisperServer();  // lives until exit
    return *own;
}

ChildServer::Kind WhisperServer::kind(WhisperServer* server) {
    ChildServer::Kind kind;
    kind.label = label;
    kind.pidFile = [] { return Paths::file(QStringLiteral("speech.pid")); };
    kind.logFile = [] { return Paths::file(QStringLiteral("speech.log")); };
    // The server reads a relative default model path and serves a "public" folder from its working
    // folder: ours holds neither.
    kind.workingDir = modelsDir;
    if (server) kind.prepare = [server](int port) { return server->prepare(port); };
    kind.healthy = answersHealth;
    kind.isOurServer = isOurServer;
    return kind;
}

WhisperServer::WhisperServer() : server_(std::make_unique<ChildServer>(kind(this))) {}

WhisperServer::~WhisperServer() = default;

std::optional<QString> WhisperServer::binary() const {
    QStringList candidates{Settings::shared().string(QStringLiteral("whisperBinary"))};
    if (QCoreApplication::instance())
        candidates.append(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("whisper-server")));
    candidates.append(QStandardPaths::findExecutable(QStringLiteral("whisper-server")));
    return ChildServer::findProgram(candidates, label);
}

std::optional<SpeechModel> WhisperServer::installed() const {
    const QString dir = modelsDir();
    auto present = [&](const SpeechModel& model) { return QFileInfo::exists(QDir(dir).filePath(model.file)); };
    if (const SpeechModel* chosen = SpeechModels::find(Settings::shared().string(QStringLiteral("whisperModel"))))
        if (present(*chosen)) return *chosen;
    if (present(SpeechModels::standard())) return SpeechModels::standard();
    for (const SpeechModel& model : SpeechModels::all())
        if (present(model)) return model;
    return std::nullopt;
}

bool WhisperServer::canRun() const { return binary() && installed(); }

std::optional<QString> WhisperServer::ensureRunning() { return server_->ensureRunning(); }

void WhisperServer::stop() { server_->stop(); }

void WhisperServer::cleanUpStale() { ChildServer::cleanUpStale(kind(nullptr)); }

QStringList WhisperServer::arguments(const QString& model, int port, const QString& requestPath) {
    return {
        QStringLiteral("-m"),
        model,
        QStringLiteral("--host"),
        QStringLiteral("127.0.0.1"),
        QStringLiteral("--port"),
        QString::number(port),
        QStringLiteral("--request-path"),
        requestPath,
        QStringLiteral("-t"),
        QString::number(ChildServer::threadCount(QThread::idealThreadCount())),
        QStringLiteral("-l"),
        QStringLiteral("en"),
        QStringLiteral("-nc"),
    };
}

QString WhisperServer::newRequestPath() {
    quint64 words[2];
    QRandomGenerator::system()->fillRange(words);
    return QLatin1Char('/') + QString::number(words[0], 16).rightJustified(16, QLatin1Char('0')) +
           QString::number(words[1], 16).rightJustified(16, QLatin1Char('0'));
}

std::optional<ChildServer::Launch> WhisperServer::prepare(int port) const {
    const std::optional<QString> program = binary();
    const std::optional<SpeechModel> model = installed();
    if (!program || !model) return std::nullopt;
    const QString path = newRequestPath();
    return ChildServer::Launch{*program, arguments(QDir(modelsDir()).filePath(model->file), port, path),
                               QStringLiteral("http://127.0.0.1:%1%2/").arg(port).arg(path), model->id};
}
