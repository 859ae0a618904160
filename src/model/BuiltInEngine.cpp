#include "model/BuiltInEngine.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <atomic>
#include <stop_token>

#include "core/Files.h"
#include "core/Http.h"
#include "core/Log.h"
#include "core/Paths.h"
#include "core/Settings.h"
#include "core/Uuid.h"

namespace {

std::atomic<BuiltInEngine*> installedEngine{nullptr};

QString pidFile() { return Paths::file(QStringLiteral("engine.pid")); }

// True when `arguments` run a model from our models folder with our key file: the files only this
// program's data folder holds, so an unrelated process never matches.
bool usesOurFiles(const QStringList& arguments) {
    const QString models = QDir::cleanPath(BuiltInEngine::modelsDir());
    const QString key = QDir::cleanPath(Paths::file(QStringLiteral("engine.key")));
    bool model = false, keyFile = false;
    for (qsizetype i = 0; i + 1 < arguments.size(); ++i) {
        if (arguments[i] == QLatin1String("-m"))
            model = model || QFileInfo(QDir::cleanPath(arguments[i + 1])).absolutePath() == models;
        if (arguments[i] == QLatin1String("--api-key-file"))
            keyFile = keyFile || QDir::cleanPath(arguments[i + 1]) == key;
    }
    return model && keyFile;
}

bool isOurServer(const QStringList& arguments) {
    return !arguments.isEmpty() && QFileInfo(arguments[0]).fileName() == QLatin1String("llama-server") &&
           usesOurFiles(arguments);
}

bool answersHealth(const QString& base, double timeout, std::stop_token stop) {
    const Http::Reply reply = ChildServer::health(base, timeout, stop);
    return reply.delivered && reply.status == 200;
}

}  // namespace

ChildServer::Kind BuiltInEngine::kind(const BuiltInEngine* engine) {
    ChildServer::Kind kind;
    kind.label = QStringLiteral("built-in engine");
    kind.pidFile = pidFile;
    kind.logFile = [] { return Paths::file(QStringLiteral("engine.log")); };
    if (engine) kind.prepare = [engine](int port) { return engine->prepare(port); };
    kind.healthy = answersHealth;
    kind.isOurServer = isOurServer;
    return kind;
}

BuiltInEngine::BuiltInEngine() : server_(std::make_unique<ChildServer>(kind(this))) {
    if (QCoreApplication* app = QCoreApplication::instance()) moveToThread(app->thread());
    server_->onChange = [this] { announce(); };
}

BuiltInEngine::~BuiltInEngine() = default;

BuiltInEngine& BuiltInEngine::shared() {
    static BuiltInEngine* own = new BuiltInEngine();  // lives until exit
    BuiltInEngine* engine = installedEngine.load();
    return engine ? *engine : *own;
}

void BuiltInEngine::setShared(BuiltInEngine* engine) { installedEngine = engine; }

std::optional<QString> BuiltInEngine::binary() const {
    QStringList candidates{Settings::shared().string(QStringLiteral("engineBinary"))};
    if (QCoreApplication::instance())
        candidates.append(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("llama-server")));
    candidates.append(QStandardPaths::findExecutable(QStringLiteral("llama-server")));
    return ChildServer::findProgram(candidates, QStringLiteral("built-in engine"));
}

bool BuiltInEngine::canRun() const { return binary() && installed(); }

std::optional<QString> BuiltInEngine::ensureRunning() { return server_->ensureRunning(); }

std::optional<ChildServer::Launch> BuiltInEngine::prepare(int port) const {
    const std::optional<QString> program = binary();
    const std::optional<ModelChoice> model = installed();
    if (!program || !model) return std::nullopt;
    const QStringList arguments{
        QStringLiteral("-m"),
        QDir(modelsDir()).filePath(model->file),
        QStringLiteral("--host"),
        QStringLiteral("127.0.0.1"),
        QStringLiteral("--port"),
        QString::number(port),
        QStringLiteral("--api-key-file"),
        keyFile(),
        QStringLiteral("-c"),
        QStringLiteral("8192"),
        QStringLiteral("-ngl"),
        QStringLiteral("99"),
        QStringLiteral("--parallel"),
        QStringLiteral("1"),
        QStringLiteral("--no-webui"),
        QStringLiteral("-t"),
        QString::number(ChildServer::threads()),
    };
    ChildServer::Launch launch;
    launch.program = *program;
    launch.arguments = arguments;
    launch.base = QStringLiteral("http://127.0.0.1:%1/").arg(port);
    launch.name = model->name;
    launch.environment << QStringLiteral("OMP_NUM_THREADS=%1").arg(ChildServer::threads());
    return launch;
}

void BuiltInEngine::stop() { server_->stop(); }

void BuiltInEngine::announce() {
    QMetaObject::invokeMethod(
        this, [this] { emit changed(); }, Qt::QueuedConnection);
}

void BuiltInEngine::cleanUpStale() { ChildServer::cleanUpStale(kind(nullptr)); }

std::optional<ModelChoice> BuiltInEngine::installed() const {
    const QString dir = modelsDir();
    auto present = [&](const ModelChoice& choice) { return QFileInfo::exists(QDir(dir).filePath(choice.file)); };
    const QString chosen = Settings::shared().string(QStringLiteral("builtInModel"));
    if (!chosen.isEmpty()) {
        for (const ModelChoice& choice : ModelChoice::all())
            if (choice.id == chosen && present(choice)) return choice;
    }
    if (present(ModelChoice::recommended())) return ModelChoice::recommended();
    for (const ModelChoice& choice : ModelChoice::all())
        if (present(choice)) return choice;
    return std::nullopt;
}

void BuiltInEngine::touch() { server_->touch(); }

QDateTime BuiltInEngine::lastUsed() const { return server_->lastUsed(); }

QString BuiltInEngine::modelsDir() {
    const QString dir = Paths::file(QStringLiteral("models"));
    QDir().mkpath(dir);  // a failure shows later, as no model found
    return dir;
}

QString BuiltInEngine::apiKey() {
    static const QString key = Uuid::text(Uuid::make()) + Uuid::text(Uuid::make());
    return key;
}

QString BuiltInEngine::keyFile() {
    const QString path = Paths::file(QStringLiteral("engine.key"));
    Files::writeAtomic(path, apiKey().toUtf8(), /*privateFile=*/true);
    return path;
}

int BuiltInEngine::threadCount(int processors) { return ChildServer::threadCount(processors); }

int BuiltInEngine::freePort() { return ChildServer::freePort(); }

QString BuiltInEngine::watchdogScript(qint64 parent) { return ChildServer::watchdogScript(parent); }
