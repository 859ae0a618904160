#include "model/BuiltInEngine.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <csignal>
#include <future>
#include <stop_token>

#include "core/Files.h"
#include "core/Log.h"
#include "core/Paths.h"
#include "core/Settings.h"
#include "core/Uuid.h"
#include "model/EngineProcess.h"
#include "model/Http.h"

namespace {

std::atomic<BuiltInEngine*> installedEngine{nullptr};

constexpr int healthAttempts = 240;
constexpr double healthPause = 0.25;
constexpr double healthTimeout = 1;
constexpr double idleCheckEvery = 60;
constexpr double idleLimit = 1800;
constexpr int fallbackPort = 39217;

QString pidFile() { return Paths::file(QStringLiteral("engine.pid")); }

bool isExecutableFile(const QString& path) {
    const QFileInfo info(path);
    return !path.isEmpty() && info.isFile() && info.isExecutable();
}

// Names the executable in the log the first time it is used, and again only when it changes.
void noteBinary(const QString& path) {
    static std::mutex mutex;
    static QString noted;
    std::lock_guard guard(mutex);
    if (noted == path) return;
    noted = path;
    slog(QStringLiteral("built-in engine: using ") + path);
}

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

// The watchdog's script around the program's process number.
const char* const scriptHead = "\"$0\" \"$@\" & c=$!; trap 'kill $c 2>/dev/null; exit 0' TERM INT HUP; while kill -0 ";
const char* const scriptTail = " 2>/dev/null && kill -0 $c 2>/dev/null; do sleep 5; done; kill $c 2>/dev/null";

bool isOurWatchdog(const QStringList& arguments) {
    if (arguments.size() < 3 || arguments[0] != QLatin1String("/bin/sh") || arguments[1] != QLatin1String("-c"))
        return false;
    const QString& script = arguments[2];
    const QLatin1String head(scriptHead), tail(scriptTail);
    if (!script.startsWith(head) || !script.endsWith(tail) || script.size() <= head.size() + tail.size()) return false;
    const QString number = script.mid(head.size(), script.size() - head.size() - tail.size());
    return std::all_of(number.begin(), number.end(), [](QChar c) { return c.isDigit(); });
}

bool isOurServer(const QStringList& arguments) {
    return !arguments.isEmpty() && QFileInfo(arguments[0]).fileName() == QLatin1String("llama-server");
}

}  // namespace

struct BuiltInEngine::Start {
    std::promise<std::optional<QString>> promise;
    std::shared_future<std::optional<QString>> result = promise.get_future().share();
    std::stop_source cancel;
};

BuiltInEngine::BuiltInEngine() : lastUsed_(Clock::shared().now()) {
    if (QCoreApplication* app = QCoreApplication::instance()) moveToThread(app->thread());
}

BuiltInEngine::~BuiltInEngine() {
    std::shared_ptr<EngineProcess> child;
    {
        std::lock_guard guard(lock_);
        idleTimer_.cancel();
        if (starting_) starting_->cancel.request_stop();
        child = std::move(process_);
    }
    if (child) child->terminate();
}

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
    for (const QString& candidate : candidates) {
        if (!isExecutableFile(candidate)) continue;
        const QString path = QFileInfo(candidate).absoluteFilePath();
        noteBinary(path);
        return path;
    }
    return std::nullopt;
}

bool BuiltInEngine::canRun() const { return binary() && installed(); }

std::optional<QString> BuiltInEngine::ensureRunning() {
    std::shared_ptr<EngineProcess> child;
    std::optional<QString> base;
    int port = 0;
    {
        std::lock_guard guard(lock_);
        child = process_;
        base = base_;
        port = port_;
    }
    if (child && child->running()) {
        // Our server still holds its port: nothing else can be answering there.
        if (EngineProcess::holdsListener(child->pid(), port)) {
            touch();
            return base;
        }
        slog(QStringLiteral("built-in engine left its port; starting it again"));
        child->terminate();
        std::lock_guard guard(lock_);
        if (process_ == child) {
            process_.reset();
            base_.reset();
        }
    }

    std::shared_ptr<Start> start;
    bool mine = false;
    {
        std::lock_guard guard(lock_);
        if (!starting_) {
            starting_ = std::make_shared<Start>();
            mine = true;
        }
        start = starting_;
    }
    if (mine) start->promise.set_value(this->start(*start));
    std::optional<QString> result = start->result.get();
    {
        // Only this start's marker: a newer start (after a stop) stays where it is.
        std::lock_guard guard(lock_);
        if (starting_ == start) starting_.reset();
    }
    return result;
}

std::optional<QString> BuiltInEngine::start(const Start& start) {
    const std::optional<QString> program = binary();
    const std::optional<ModelChoice> model = installed();
    if (!program || !model) return std::nullopt;
    const std::stop_token cancelled = start.cancel.get_token();

    const int port = freePort();
    const QStringList arguments{
        QStringLiteral("-c"),
        watchdogScript(QCoreApplication::applicationPid()),
        *program,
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
        QString::number(threadCount(QThread::idealThreadCount())),
    };

    Clock& clock = Clock::shared();
    const double began = clock.monotonic();
    QString error;
    const std::shared_ptr<EngineProcess> child =
        EngineProcess::launch(QStringLiteral("/bin/sh"), arguments, Paths::file(QStringLiteral("engine.log")), &error);
    if (!child) {
        slog(QStringLiteral("built-in engine failed to start: ") + error);
        return std::nullopt;
    }
    Files::writeAtomic(pidFile(), QByteArray::number(child->pid()));  // a failure only loses the leftover check

    const QString base = QStringLiteral("http://127.0.0.1:%1/").arg(port);
    bool strangerNoted = false;
    for (int attempt = 0; attempt < healthAttempts && !cancelled.stop_requested(); ++attempt) {
        if (!child->running()) break;
        Http::Request request;
        request.url = base + QStringLiteral("health");
        request.timeout = healthTimeout;
        request.stop = cancelled;
        const Http::Reply reply = Http::send(request);
        if (reply.delivered && reply.status == 200) {
            if (EngineProcess::holdsListener(child->pid(), port)) {
                {
                    std::lock_guard guard(lock_);
                    // A stop() that came during the start has called it off: the old model never comes up.
                    if (cancelled.stop_requested()) break;
                    process_ = child;
                    base_ = base;
                    port_ = port;
                    lastUsed_ = clock.now();
                }
                slog(QString::asprintf("built-in engine ready: %s in %.1fs", qPrintable(model->name),
                                       clock.monotonic() - began));
                armIdleTimer();
                announce();
                return base;
            }
            if (!strangerNoted) slog(QStringLiteral("built-in engine: another program answers on port %1").arg(port));
            strangerNoted = true;
        }
        if (attempt + 1 < healthAttempts) clock.sleep(healthPause);
    }
    if (!cancelled.stop_requested()) slog(QStringLiteral("built-in engine didn't come up (see engine.log)"));
    child->terminate();
    return std::nullopt;
}

void BuiltInEngine::stop() {
    std::shared_ptr<EngineProcess> child;
    std::shared_ptr<Start> start;
    {
        std::lock_guard guard(lock_);
        child = std::move(process_);
        process_.reset();
        base_.reset();
        start = std::move(starting_);
        starting_.reset();
        if (start) start->cancel.request_stop();
        idleTimer_.cancel();
        idleTimer_ = Timer();
    }
    if (child) child->terminate();  // the watchdog then ends the server
    QFile::remove(pidFile());
    announce();
}

void BuiltInEngine::armIdleTimer() {
    std::lock_guard guard(lock_);
    idleTimer_.cancel();
    idleTimer_ = Clock::shared().every(idleCheckEvery, [this] { idleTick(); });
}

void BuiltInEngine::idleTick() {
    double idle = 0;
    {
        std::lock_guard guard(lock_);
        idle = lastUsed_.msecsTo(Clock::shared().now()) / 1000.0;
    }
    if (idle <= idleLimit) return;
    stop();
    slog(QStringLiteral("built-in engine stopped after 30 idle minutes (frees memory)"));
}

void BuiltInEngine::announce() {
    QMetaObject::invokeMethod(
        this, [this] { emit changed(); }, Qt::QueuedConnection);
}

void BuiltInEngine::cleanUpStale() {
    const std::optional<QByteArray> text = Files::read(pidFile());
    if (!text) return;
    bool ok = false;
    const qint32 pid = QString::fromUtf8(*text).trimmed().toInt(&ok);
    if (!ok) return;  // not a process number: the file is kept
    // Only a live process that is really our watchdog or our server, started on this data folder's
    // files, is ended: a number reused by any other program is left alone.
    if (pid > 0 && pid != ::getpid() && EngineProcess::alive(pid)) {
        const QStringList arguments = EngineProcess::commandLine(pid);
        if ((isOurWatchdog(arguments) || isOurServer(arguments)) && usesOurFiles(arguments) &&
            ::kill(pid, SIGTERM) == 0)
            slog(QStringLiteral("stopped a leftover built-in engine (%1)").arg(pid));
    }
    QFile::remove(pidFile());
}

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

void BuiltInEngine::touch() {
    const QDateTime now = Clock::shared().now();
    std::lock_guard guard(lock_);
    lastUsed_ = now;
}

QDateTime BuiltInEngine::lastUsed() const {
    std::lock_guard guard(lock_);
    return lastUsed_;
}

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

int BuiltInEngine::threadCount(int processors) { return processors >= 8 ? processors / 2 : 4; }

int BuiltInEngine::freePort() {
    int port = 0;
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd >= 0) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = 0;
        socklen_t length = sizeof address;
        if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
            ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            port = ntohs(address.sin_port);
        ::close(fd);
    }
    return port == 0 ? fallbackPort : port;
}

QString BuiltInEngine::watchdogScript(qint64 parent) {
    // Runs the server in the background; ends it on a terminate, interrupt or hang-up, and once this
    // program is gone (checked every 5 s); exits when the server ends by itself. Only the number is
    // put into the text: the program and its arguments reach it as "$0" and "$@".
    return QLatin1String(scriptHead) + QString::number(parent) + QLatin1String(scriptTail);
}
