/*
 * Runs the speech server as a child process: ChildServer does the starting and stopping, and
 * kind() gives it the callbacks that build a launch, test readiness and recognise a server of
 * ours. ensureRunning() asks problem() first, so a program that lacks a needed option, or that
 * failed before with the same files, is not started again. prepare() makes a fresh request path
 * and, where the helper is found, a private network for each launch; connector() then opens
 * sockets into that network. networkLock_ guards the network, problemLock_ the remembered failure
 * and the shared-loopback reason.
 */
#include "linux/speech/WhisperServer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <nlohmann/json.hpp>

#include "core/Clock.h"
#include "core/Files.h"
#include "core/Log.h"
#include "core/Paths.h"
#include "core/Settings.h"
#include "linux/process/ChildProcess.h"
#include "linux/process/PrivateNetwork.h"
#include "linux/speech/WhisperOptions.h"

namespace {

const QString label = QStringLiteral("speech server");

QString modelsDir() {
    const QString dir = Paths::file(QStringLiteral("models"));
    QDir().mkpath(dir);  // a failure shows later, as no model found
    return dir;
}

// The length is the slash and 32 digits: newRequestPath() writes two 64-bit numbers, each padded
// to 16 hex digits.
bool isRequestPath(const QString& path) {
    return path.size() == 33 && path.front() == QLatin1Char('/') &&
           std::all_of(path.begin() + 1, path.end(), [](QChar c) { return c.isDigit() || (c >= 'a' && c <= 'f'); });
}

// True when `line` is a command line we start: the server program, one of our models in our models
// folder, our fixed options, any port, a request path of our form, and only the optional options we add
// (or "-nc", which earlier runs passed).
bool isOurServer(const QStringList& whole) {
    // The same line under the helper that gives it a network of its own.
    const QStringList line =
        !whole.isEmpty() && QFileInfo(whole[0]).fileName() == QLatin1String("parlune-isolate") ? whole.mid(1) : whole;
    // Nine is the program and the eight fixed entries of arguments(), so the model at 2, the port
    // at 6 and the path at 8 can be read below.
    if (line.size() < 9 || QFileInfo(line[0]).fileName() != QLatin1String("whisper-server")) return false;
    const QString model = line[2];
    const bool ours = std::any_of(SpeechModels::all().begin(), SpeechModels::all().end(), [&](const SpeechModel& m) {
        return QDir::cleanPath(model) == QDir::cleanPath(QDir(modelsDir()).filePath(m.file));
    });
    if (!ours) return false;
    bool portOk = false;
    const int port = line[6].toInt(&portOk);
    // The fixed part is rebuilt from the values just read and compared whole, so option names,
    // host and order must all match. A port written "08080" fails too, since it is rebuilt as
    // "8080".
    if (!portOk || !isRequestPath(line[8]) || line.mid(1, 8) != WhisperServer::arguments(model, port, line[8], {}))
        return false;
    // Walks what follows the fixed part. In "-t 8 -l en" each pair is taken in one round, the
    // extra step skipping its value; an unknown word, or "-t" with no number after it, means the
    // line is not ours.
    for (qsizetype i = 9; i < line.size(); ++i) {
        if (line[i] == QLatin1String("-nc")) continue;
        bool number = false;
        if (i + 1 < line.size() && ((line[i] == QLatin1String("-t") && (line[i + 1].toInt(&number), number)) ||
                                    (line[i] == QLatin1String("-l") && line[i + 1] == QLatin1String("en")))) {
            ++i;
            continue;
        }
        return false;
    }
    return true;
}

// The line of the server's log that says why it ended, when one does.
QString reasonInLog() {
    const QByteArray log = Files::read(Paths::file(QStringLiteral("speech.log"))).value_or(QByteArray());
    const QList<QByteArray> lines = log.split('\n');
    // Read from the end, so the latest line that speaks of an error wins over earlier ones.
    for (qsizetype i = lines.size() - 1; i >= 0; --i) {
        const QString line = QString::fromLocal8Bit(lines[i]).trimmed();
        if (line.contains(QLatin1String("error"), Qt::CaseInsensitive) ||
            line.contains(QLatin1String("failed"), Qt::CaseInsensitive))
            return line.left(200);
    }
    return QString();
}

// What the helper said in the server's log of why it could not make a network of its own.
QString helperReason() {
    const QByteArray log = Files::read(Paths::file(QStringLiteral("speech.log"))).value_or(QByteArray());
    // Both ends must match the helper's own wording: "parlune-isolate: X; the server shares this
    // computer's loopback" gives X. If no line matches, the general reason at the end is returned.
    const QLatin1String head("parlune-isolate: "), tail("; the server shares this computer's loopback");
    for (const QByteArray& bytes : log.split('\n')) {
        const QString line = QString::fromUtf8(bytes).trimmed();
        if (line.startsWith(head) && line.endsWith(tail))
            return line.mid(head.size(), line.size() - head.size() - tail.size()).left(200);
    }
    return QStringLiteral("the helper could not make a network of its own");
}

struct TestHelper {
    std::optional<QString> program;
    QStringList environment;
};
// Filled by setHelperForTests() and read by prepare(); while no program is set,
// PrivateNetwork::helper() is asked instead.
TestHelper& testHelper() {
    static TestHelper helper;
    return helper;
}

bool answersHealth(const QString& base, double timeout, std::stop_token stop, const std::function<int()>& connect) {
    Http::Request request;
    request.url = base + QStringLiteral("health");
    request.timeout = timeout;
    request.stop = stop;
    request.openSocket = connect;
    const Http::Reply reply = Http::send(request);
    return reply.delivered && reply.status == 200 && WhisperServer::saysReady(reply.body);
}

}  // namespace

bool WhisperServer::saysReady(const QByteArray& body) {
    // Parsing without exceptions: a malformed body becomes a discarded value, which is no object
    // and so counts as not ready. {"status":"ok"} is ready, any other status is not.
    const nlohmann::json json = nlohmann::json::parse(body.constData(), body.constData() + body.size(), nullptr, false);
    if (!json.is_object()) return false;
    const auto status = json.find("status");
    return status != json.end() && status->is_string() && status->get<std::string>() == "ok";
}

WhisperServer& WhisperServer::shared() {
    static WhisperServer* own = new WhisperServer();  // lives until exit
    return *own;
}

// With no server (cleanUpStale()) the kind has no prepare and its health check gets an empty
// connector; the files and isOurServer stay the same, so a server left from an earlier run is
// judged by the same rules.
ChildServer::Kind WhisperServer::kind(WhisperServer* server) {
    ChildServer::Kind kind;
    kind.label = label;
    kind.pidFile = [] { return Paths::file(QStringLiteral("speech.pid")); };
    kind.logFile = [] { return Paths::file(QStringLiteral("speech.log")); };
    // The server reads a relative default model path and serves a "public" folder from its working
    // folder: ours holds neither.
    kind.workingDir = modelsDir;
    if (server) kind.prepare = [server](int port) { return server->prepare(port); };
    kind.healthy = [server](const QString& base, double timeout, std::stop_token stop) {
        // A helper that has ended with its server may leave no sign of it on the socket pair until
        // then: the wait for a socket ends with the health wait.
        return answersHealth(
            base, timeout, stop,
            server ? server->connector(Clock::shared().monotonic() + timeout) : std::function<int()>());
    };
    kind.isOurServer = isOurServer;
    return kind;
}

// The callbacks made by kind(this) keep a bare pointer to this object, so it must stay at its
// address for as long as server_ may call them.
WhisperServer::WhisperServer() : server_(std::make_unique<ChildServer>(kind(this))) {}

WhisperServer::~WhisperServer() = default;

std::optional<QString> WhisperServer::binary() const {
    // Candidates in order: the setting, the application's own folder, then PATH. An entry can be
    // empty, as findExecutable() gives an empty string when it finds nothing.
    QStringList candidates{Settings::shared().string(QStringLiteral("whisperBinary"))};
    // applicationDirPath() needs an application object, so this candidate is left out when there
    // is none.
    if (QCoreApplication::instance())
        candidates.append(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("whisper-server")));
    candidates.append(QStandardPaths::findExecutable(QStringLiteral("whisper-server")));
    return ChildServer::findProgram(candidates, label);
}

// The model chosen in the settings comes first, then the standard one, then the first present in
// the order of all(). A chosen model whose file is absent is passed over without a word. Only the
// file's existence is checked, not its content.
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

bool WhisperServer::running() const { return server_->running(); }

// Tells only that both files are there; problem() is not asked, so a start may still be refused.
bool WhisperServer::canRun() const { return binary() && installed(); }

std::optional<QString> WhisperServer::ensureRunning() {
    if (problem()) return std::nullopt;  // said once already; tried again when the files change
    const std::optional<QString> base = server_->ensureRunning();
    noteFailure(base);
    return base;
}

// `within` is in seconds: the recogniser passes 0 to begin loading early, and a phrase's whole
// wait before sending it. No address back does not by itself mean the start failed; noteFailure()
// makes that distinction.
std::optional<QString> WhisperServer::ensureRunning(double within) {
    if (problem()) return std::nullopt;
    const std::optional<QString> base = server_->ensureRunning(within);
    noteFailure(base);
    return base;
}

void WhisperServer::stop() { server_->stop(); }

void WhisperServer::stopInBackground() { server_->stopInBackground(); }

std::function<int()> WhisperServer::connector() const {
    std::lock_guard guard(networkLock_);
    if (!network_) return {};
    // The function holds its own share of the network, so it stays valid after prepare() puts
    // another in place, but it goes on connecting to the old one. Ask for a new connector for each
    // request.
    return [network = network_] { return network->connect(); };
}

// `until` is a moment on the monotonic clock, not a length of time. What is left is worked out
// when the socket is opened: with `until` at 100 and a call at 98.5, the wait is 1.5 s.
std::function<int()> WhisperServer::connector(double until) const {
    std::lock_guard guard(networkLock_);
    if (!network_) return {};
    return [network = network_, until] { return network->connect(until - Clock::shared().monotonic()); };
}

void WhisperServer::cleanUpStale() { ChildServer::cleanUpStale(kind(nullptr)); }

// Path, modification time and size of both files, so replacing either one, or choosing another in
// the settings, gives a new stamp and lets a failed start be tried again. None while the program
// or the model is absent.
std::optional<QString> WhisperServer::stamp() const {
    const std::optional<QString> program = binary();
    const std::optional<SpeechModel> model = installed();
    if (!program || !model) return std::nullopt;
    const QFileInfo a(*program), b(QDir(modelsDir()).filePath(model->file));
    return QStringList{a.absoluteFilePath(), a.lastModified().toString(Qt::ISODateWithMs), QString::number(a.size()),
                       b.absoluteFilePath(), b.lastModified().toString(Qt::ISODateWithMs), QString::number(b.size())}
        .join(QLatin1Char('\n'));
}

std::optional<QString> WhisperServer::sharedLoopback() const {
    std::lock_guard guard(problemLock_);
    return sharedLoopback_;
}

// With the helper in use this is set only when a launch's answers are checked, so until then the
// value from the launch before remains.
void WhisperServer::setSharedLoopback(const std::optional<QString>& why) {
    std::lock_guard guard(problemLock_);
    sharedLoopback_ = why;
}

void WhisperServer::setHelperForTests(const std::optional<QString>& program, const QStringList& environment) {
    testHelper() = {program, environment};
}

void WhisperServer::noteFailure(const std::optional<QString>& base) {
    if (base) return;
    // A missing address may just mean the wait ran out while the model loads; only a failure
    // reported by startFailure() is remembered, with the log's reason added when there is one.
    if (const std::optional<QString> failure = server_->startFailure()) {
        const QString detail = reasonInLog();
        noteProblem(*failure + (detail.isEmpty() ? QString() : QStringLiteral(": ") + detail));
    }
}

void WhisperServer::noteProblem(const QString& why) {
    // The stamp reads the disk, so it is taken before the lock. Stamp and reason are then written
    // together, because problem() trusts the reason only while the stamp matches.
    const std::optional<QString> now = stamp();
    if (!now) return;
    std::lock_guard guard(problemLock_);
    problemStamp_ = *now;
    problem_ = why;
}

std::optional<QString> WhisperServer::problem() const {
    // Absent files are not reported as a problem here; prepare() checks for them itself and gives
    // no launch.
    const std::optional<QString> now = stamp();
    if (!now) return std::nullopt;
    {
        std::lock_guard guard(problemLock_);
        if (problemStamp_ == *now) return problem_;
    }
    QString why;
    // Outside the lock, because on a first read this runs the program with --help and can wait
    // many seconds. Later calls are answered from the cache while the program file is unchanged.
    const std::optional<QSet<QString>> options = WhisperOptions::of(*binary(), &why);
    if (!options) return why;
    for (const QString& needed : requiredOptions())
        if (!options->contains(needed))
            return QStringLiteral("whisper-server has no ") + needed + QStringLiteral(" option");
    return std::nullopt;
}

// arguments() passes these four whatever the program lists, so a build without one of them cannot
// be started; "-t" and "-l" are left out when not listed.
QStringList WhisperServer::requiredOptions() {
    return {QStringLiteral("-m"), QStringLiteral("--host"), QStringLiteral("--port"), QStringLiteral("--request-path")};
}

// isOurServer() relies on this order and on the first eight entries being there with no options
// given. An option added to the optional ones must be accepted in its loop as well, or our own
// server would no longer be recognised.
QStringList WhisperServer::arguments(const QString& model, int port, const QString& requestPath,
                                     const QSet<QString>& options) {
    QStringList out{
        QStringLiteral("-m"),
        model,
        QStringLiteral("--host"),
        QStringLiteral("127.0.0.1"),
        QStringLiteral("--port"),
        QString::number(port),
        QStringLiteral("--request-path"),
        requestPath,
    };
    if (options.contains(QStringLiteral("-t"))) out << QStringLiteral("-t") << QString::number(ChildServer::threads());
    if (options.contains(QStringLiteral("-l"))) out << QStringLiteral("-l") << QStringLiteral("en");
    return out;
}

QString WhisperServer::newRequestPath() {
    quint64 words[2];
    // 128 bits from the system's generator, so the path cannot be guessed. The padding keeps the
    // length fixed: a word of 0xab becomes 14 zeros and "ab", and without it isRequestPath() would
    // refuse some of our own paths.
    QRandomGenerator::system()->fillRange(words);
    return QLatin1Char('/') + QString::number(words[0], 16).rightJustified(16, QLatin1Char('0')) +
           QString::number(words[1], 16).rightJustified(16, QLatin1Char('0'));
}

std::optional<ChildServer::Launch> WhisperServer::prepare(int port) {
    const std::optional<QString> program = binary();
    const std::optional<SpeechModel> model = installed();
    // Asked again although ensureRunning() has done so, since the files or settings can change
    // between the two.
    if (!program || !model || problem()) return std::nullopt;
    const std::optional<QSet<QString>> options = WhisperOptions::of(*program, nullptr);
    if (!options) return std::nullopt;
    const QString path = newRequestPath();
    ChildServer::Launch launch;
    launch.program = *program;
    launch.arguments = arguments(QDir(modelsDir()).filePath(model->file), port, path, *options);
    // The path brings its own leading slash, and the closing one lets callers append "health" or
    // "inference" directly.
    launch.base = QStringLiteral("http://127.0.0.1:%1%2/").arg(port).arg(path);
    launch.name = model->id;
    // The server has no key: run in a network of its own, no other account can reach it, whatever it
    // reads of our command line.
    const std::optional<QString> helper = testHelper().program ? testHelper().program : PrivateNetwork::helper();
    // No helper, or no network made, leaves this null: the server still starts, on the shared
    // loopback.
    std::shared_ptr<PrivateNetwork> network = helper ? PrivateNetwork::make() : nullptr;
    if (network) {
        // The real program must go to the front of the arguments before the helper takes its place
        // as the program; the other way round the helper would be told to run itself.
        // isOurServer() drops the helper's entry again.
        launch.arguments.prepend(launch.program);
        launch.program = *helper;
        launch.environment << testHelper().environment;
        launch.passOn = network->childEnd();
        launch.started = [network] { network->childStarted(); };
        // In a network of its own nothing else can answer, so no further check is needed.
        // Otherwise another process could hold the port, and the answers count as ours only if the
        // listener belongs to the child.
        launch.answersAreOurs = [this, network](pid_t watchdog, int at) {
            if (network->isolated()) {
                setSharedLoopback(std::nullopt);
                return true;
            }
            setSharedLoopback(helperReason());
            // Logged once per run of the application, while the reason itself is renewed at each
            // launch.
            static std::once_flag noted;
            std::call_once(noted, [] {
                slog(QStringLiteral("speech server: no network of its own (see speech.log); it shares the loopback"));
            });
            return ChildProcess::holdsListener(watchdog, at);
        };
    } else {
        setSharedLoopback(QStringLiteral("parlune-isolate, which gives it a network of its own, was not found"));
        static std::once_flag noted;
        std::call_once(
            noted, [] { slog(QStringLiteral("speech server: parlune-isolate not found; it shares the loopback")); });
    }
    {
        // Set even when null, so that connector() stops handing out sockets into the network of
        // the launch before.
        std::lock_guard guard(networkLock_);
        network_ = network;
    }
    // Takes its number from the same place as "-t", so a build that does not list that option
    // still gets the limit through OpenMP.
    launch.environment << QStringLiteral("OMP_NUM_THREADS=%1").arg(ChildServer::threads());
    return launch;
}
