// The speech server as our own child process, against the stand-in server program.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>

#include "core/Files.h"
#include "core/Http.h"
#include "core/Paths.h"
#include "core/Settings.h"
#include "core/Workers.h"
#include "linux/process/ChildProcess.h"
#include "linux/speech/WhisperClient.h"
#include "linux/speech/WhisperServer.h"
#include "support/ManualClock.h"
#include "support/SecondAccount.h"
#include "support/StandInRecord.h"
#include "support/StandInWhisper.h"
#include "support/TestHome.h"
#include "support/WaitFor.h"

namespace {

QStringList strings(const nlohmann::json& list) {
    QStringList out;
    if (list.is_array())
        for (const auto& item : list) out.append(QString::fromStdString(item.get<std::string>()));
    return out;
}

// The names of an environment's variables.
QStringList names(const nlohmann::json& environment) {
    QStringList out;
    for (const QString& variable : strings(environment)) out << variable.section(QLatin1Char('='), 0, 0);
    out.sort();
    return out;
}

bool gone(pid_t pid, double seconds) {
    return waitFor([pid] { return !ChildProcess::alive(pid); }, seconds);
}

// The status a GET of `url` gets, through `connect` when set; -1 when nothing answers.
long statusOf(const QString& url, const std::function<int()>& connect = {}) {
    Http::Request request;
    request.url = url;
    request.timeout = 10;
    request.openSocket = connect;
    const Http::Reply reply = Http::send(request);
    return reply.delivered ? reply.status : -1;
}

}  // namespace

class WhisperServerTest : public HomeTest {
protected:
    void SetUp() override {
        HomeTest::SetUp();
        StandInWhisper::setUp();
        server = std::make_unique<WhisperServer>();
    }
    void TearDown() override {
        server.reset();  // ends its server
        for (pid_t pid : StandInWhisper::starts()) EXPECT_TRUE(gone(pid, 30)) << "stand-in " << pid << " still runs";
    }
    static QString modelPath(const char* file = "ggml-base.en.bin") {
        return QDir(Paths::file(QStringLiteral("models"))).filePath(QString::fromLatin1(file));
    }

    std::unique_ptr<WhisperServer> server;
};

TEST_F(WhisperServerTest, RunsOnLoopbackWithTheExactCommandLineAndANewSecretPathEachStart) {
    const std::optional<QString> base = server->ensureRunning();
    ASSERT_TRUE(base);
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral("\\Ahttp://127\\.0\\.0\\.1:(\\d+)(/[0-9a-f]{32})/\\z")).match(*base);
    ASSERT_TRUE(match.hasMatch()) << qPrintable(*base);
    const int port = match.captured(1).toInt();
    const QString path = match.captured(2);
    ASSERT_EQ(StandInWhisper::starts().size(), 1);
    const nlohmann::json seen = StandInWhisper::record(StandInWhisper::starts().first());
    const QStringList expected{QStringLiteral("-m"),
                               modelPath(),
                               QStringLiteral("--host"),
                               QStringLiteral("127.0.0.1"),
                               QStringLiteral("--port"),
                               QString::number(port),
                               QStringLiteral("--request-path"),
                               path,
                               QStringLiteral("-t"),
                               QString::number(ChildServer::threads()),
                               QStringLiteral("-l"),
                               QStringLiteral("en")};
    EXPECT_EQ(strings(seen["arguments"]), expected);
    // Under the helper that gives it a network of its own, itself under the watchdog.
    const QStringList parent = strings(seen["parent"]);
    EXPECT_EQ(QFileInfo(parent.value(0)).fileName(), QStringLiteral("parlune-isolate"));
    EXPECT_EQ(parent.mid(1), QStringList{StandInWhisper::program()} + expected);
    // Only the secret path reaches it: a caller who does not know it gets nothing.
    EXPECT_EQ(statusOf(*base + QStringLiteral("health"), server->connector()), 200);
    EXPECT_EQ(statusOf(QStringLiteral("http://127.0.0.1:%1/health").arg(port), server->connector()), 404);
    // And on this computer's own loopback it is not there at all.
    EXPECT_EQ(statusOf(*base + QStringLiteral("health")), -1);
    EXPECT_EQ(TestHome::logLinesStarting(QStringLiteral("speech server: using ")),
              QStringList{QStringLiteral("speech server: using ") + StandInWhisper::program()});
    EXPECT_EQ(TestHome::logLinesStarting(QStringLiteral("speech server ready: ")).size(), 1);
    EXPECT_EQ(server->ensureRunning(), base);  // running: the same server

    server->stop();
    EXPECT_FALSE(ChildProcess::alive(StandInWhisper::starts().first()));
    const std::optional<QString> again = server->ensureRunning();
    ASSERT_TRUE(again);
    EXPECT_NE(again, base);
    EXPECT_NE(again->section(QLatin1Char('/'), 3, 3), path.mid(1));
}

TEST_F(WhisperServerTest, PicksTheChosenModelThenBaseThenAnyThere) {
    StandInWhisper::installModel(QStringLiteral("ggml-small.en.bin"));
    StandInWhisper::installModel(QStringLiteral("ggml-tiny.en.bin"));
    EXPECT_EQ(server->installed()->id, QStringLiteral("base.en"));
    Settings::shared().set(QStringLiteral("whisperModel"), QStringLiteral("small.en"));
    EXPECT_EQ(server->installed()->id, QStringLiteral("small.en"));
    Settings::shared().set(QStringLiteral("whisperModel"), QStringLiteral("medium"));  // not one of ours
    EXPECT_EQ(server->installed()->id, QStringLiteral("base.en"));
    QFile::remove(modelPath());
    EXPECT_EQ(server->installed()->id, QStringLiteral("tiny.en"));
    QFile::remove(modelPath("ggml-tiny.en.bin"));
    QFile::remove(modelPath("ggml-small.en.bin"));
    EXPECT_FALSE(server->installed());
    EXPECT_FALSE(server->canRun());
    EXPECT_FALSE(server->ensureRunning());
    EXPECT_TRUE(StandInWhisper::starts().isEmpty());
}

TEST_F(WhisperServerTest, AModelThatFailsToLoadNeverComesUp) {
    PacedClock clock;
    StandInWhisper::installModel(QStringLiteral("ggml-base.en.bin"), false);
    const double began = clock.monotonic();
    EXPECT_FALSE(server->ensureRunning());
    EXPECT_LT(clock.monotonic() - began, 2.0);  // the exit is seen at the next check
    EXPECT_EQ(TestHome::logLinesStarting(QStringLiteral("speech server didn't come up")),
              QStringList{QStringLiteral("speech server didn't come up (see speech.log)")});
    EXPECT_TRUE(Files::read(Paths::file(QStringLiteral("speech.log")))
                    .value_or(QByteArray())
                    .contains("failed to initialize whisper context"));
}

TEST_F(WhisperServerTest, ALeftoverServerIsStoppedAtLaunchByItsCommandLine) {
    ASSERT_TRUE(server->ensureRunning());
    const pid_t standIn = StandInWhisper::starts().first();
    const pid_t watchdog = pid_t(Files::read(Paths::file(QStringLiteral("speech.pid"))).value_or("0").toInt());
    ASSERT_GT(watchdog, 0);
    ::kill(watchdog, SIGKILL);  // killed with its program: nothing ends the server now
    ASSERT_TRUE(gone(watchdog, 10));

    // A server of the same name on other files belongs to someone else.
    QTemporaryDir elsewhere;
    const QString otherModel = elsewhere.filePath(QStringLiteral("ggml-base.en.bin"));
    ASSERT_TRUE(Files::writeAtomic(otherModel, "lmgg"));
    QProcess other;
    other.start(StandInWhisper::program(),
                WhisperServer::arguments(otherModel, ChildServer::freePort(), WhisperServer::newRequestPath(), {}));
    ASSERT_TRUE(other.waitForStarted());

    WhisperServer::cleanUpStale();
    EXPECT_TRUE(TestHome::logLinesStarting(QStringLiteral("stopped a leftover"))
                    .contains(QStringLiteral("stopped a leftover speech server (%1)").arg(standIn)));
    EXPECT_TRUE(gone(standIn, 5));
    EXPECT_FALSE(QFileInfo::exists(Paths::file(QStringLiteral("speech.pid"))));
    EXPECT_FALSE(other.waitForFinished(300));
    EXPECT_EQ(other.state(), QProcess::Running);
    other.kill();
    other.waitForFinished();
}

// The two option lists of real builds: the later one refuses "-nc", which the earlier one took.
class WhisperVersionTest : public WhisperServerTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(WhisperVersionTest, StartsWithOnlyTheOptionsTheBuildListsAndTranscribes) {
    StandInWhisper::version(QString::fromLatin1(GetParam()));
    const std::optional<QString> base = server->ensureRunning();
    ASSERT_TRUE(base) << TestHome::logLines().join('\n').toStdString();
    EXPECT_FALSE(server->problem());
    const QStringList arguments = strings(StandInWhisper::record(StandInWhisper::starts().value(0))["arguments"]);
    EXPECT_FALSE(arguments.contains(QStringLiteral("-nc")));
    EXPECT_TRUE(arguments.contains(QStringLiteral("-t")));

    Http::Request request;
    request.method = "POST";
    request.url = *base + QStringLiteral("inference");
    const std::vector<float> samples(16000, 0.1f);
    const WhisperClient::Form form = WhisperClient::form(WhisperClient::wav(samples.data(), samples.size()), QString());
    request.headers = {{"Content-Type", form.contentType}};
    request.body = form.body;
    request.timeout = 10;
    request.openSocket = server->connector();
    const Http::Reply reply = Http::send(request);
    ASSERT_TRUE(reply.delivered);
    QString error;
    const std::optional<WhisperClient::Reply> said = WhisperClient::parse(reply.body, error);
    ASSERT_TRUE(said) << qPrintable(error);
    EXPECT_EQ(said->text, QStringLiteral("hello"));
    // No context is carried from one phrase to the next: the request says so, whatever the build takes.
    EXPECT_EQ(StandInWhisper::requests().value(0)["fields"].value("no_context", std::string()), "true");
}

INSTANTIATE_TEST_SUITE_P(Builds, WhisperVersionTest, ::testing::Values("1.7", "1.9"),
                         [](const auto& info) { return std::string(info.param).replace(1, 1, "_"); });

TEST_F(WhisperServerTest, TheStandInRefusesAnOptionItsBuildDoesNotListAndExitsAtOnce) {
    struct Case {
        const char* build;
        int status;
        const char* said;
    };
    // No model there: a build that takes the option goes on to load it, and fails at that.
    for (const Case& c : {Case{"1.9", 0, "error: unknown argument: -nc"}, Case{"1.7", 3, "failed to initialize"}}) {
        StandInWhisper::version(QString::fromLatin1(c.build));
        QProcess refused;
        refused.setProcessChannelMode(QProcess::MergedChannels);
        refused.start(StandInWhisper::program(),
                      {QStringLiteral("-m"), QStringLiteral("/nonexistent"), QStringLiteral("-nc")});
        ASSERT_TRUE(refused.waitForFinished(10000));
        EXPECT_EQ(refused.exitCode(), c.status) << c.build;
        EXPECT_TRUE(refused.readAll().contains(c.said)) << c.build;
    }
}

TEST_F(WhisperServerTest, ReadsTheOptionListOncePerProgramFile) {
    // A copy of the stand-in whose file the test can change.
    const QString copy = TestHome::root() + QStringLiteral("/bin/whisper-server");
    QDir().mkpath(QFileInfo(copy).path());
    ASSERT_TRUE(QFile::copy(StandInWhisper::program(), copy));
    Settings::shared().set(QStringLiteral("whisperBinary"), copy);
    ASSERT_TRUE(server->ensureRunning());
    server->stop();
    ASSERT_TRUE(server->ensureRunning());
    EXPECT_EQ(StandInWhisper::helpRuns(), 1);
    server->stop();

    // A new build put in its place is asked again (its file is not opened: it may still be running).
    const timespec later[2] = {{::time(nullptr) + 60, 0}, {::time(nullptr) + 60, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(copy).constData(), later, 0), 0);
    ASSERT_TRUE(server->ensureRunning());
    EXPECT_EQ(StandInWhisper::helpRuns(), 2);
}

TEST_F(WhisperServerTest, AProgramWithoutAPrivateRequestPathIsNeverStarted) {
    // An old build whose list has no "--request-path": anyone on the computer could use it.
    const QString old = TestHome::root() + QStringLiteral("/old/whisper-server");
    QDir().mkpath(QFileInfo(old).path());
    ASSERT_TRUE(Files::writeAtomic(old,
                                   "#!/bin/sh\necho '  -m FNAME,  --model FNAME [models/x.bin] model path'\n"
                                   "echo '  --port PORT,                   [8080   ] Port number'\n"));
    QFile::setPermissions(old, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    Settings::shared().set(QStringLiteral("whisperBinary"), old);
    EXPECT_FALSE(server->ensureRunning());
    EXPECT_EQ(server->problem(), QStringLiteral("whisper-server has no --host option"));
    EXPECT_TRUE(StandInWhisper::starts().isEmpty());
}

// Another program named in the setting that prints without end when asked for its options is cut off
// at a bound: read whole until the wait was over, it filled memory at the pipe's speed.
TEST_F(WhisperServerTest, AProgramThatPrintsWithoutEndIsCutOffAtAnOptionListsLength) {
    const QString flood = TestHome::root() + QStringLiteral("/flood/whisper-server");
    QDir().mkpath(QFileInfo(flood).path());
    ASSERT_TRUE(Files::writeAtomic(flood, "#!/bin/sh\nexec yes 'a log line of a program that never ends'\n"));
    QFile::setPermissions(flood, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    Settings::shared().set(QStringLiteral("whisperBinary"), flood);
    QElapsedTimer took;
    took.start();
    EXPECT_FALSE(server->ensureRunning());
    EXPECT_LT(took.elapsed(), 5000) << "not read until the wait was over";
    EXPECT_EQ(server->problem(), QStringLiteral("whisper-server --help printed more than an option list"));
    EXPECT_TRUE(StandInWhisper::starts().isEmpty());
}

TEST_F(WhisperServerTest, AFailedStartIsKeptUntilTheModelChangesAndItsLogStaysBeside) {
    StandInWhisper::installModel(QStringLiteral("ggml-base.en.bin"), false);
    EXPECT_FALSE(server->ensureRunning());
    EXPECT_EQ(server->problem(),
              QStringLiteral("it ended while starting: error: failed to initialize whisper context"));
    EXPECT_FALSE(server->ensureRunning());  // not tried again on the same files
    EXPECT_EQ(StandInWhisper::starts().size(), 1);

    // A new model file: tried again, and the failed start's log is kept.
    QThread::msleep(20);
    StandInWhisper::installModel(QStringLiteral("ggml-base.en.bin"));
    EXPECT_FALSE(server->problem());
    ASSERT_TRUE(server->ensureRunning());
    EXPECT_TRUE(Files::read(Paths::file(QStringLiteral("speech.log.1")))
                    .value_or(QByteArray())
                    .contains("failed to initialize whisper context"));
    EXPECT_FALSE(Files::read(Paths::file(QStringLiteral("speech.log")))
                     .value_or(QByteArray())
                     .contains("failed to initialize whisper context"));
}

TEST_F(WhisperServerTest, GetsOnlyThePathHomeLanguageAndAPassiveThreadPolicy) {
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/tmp/not-for-servers");
    qputenv("DISPLAY", ":99");
    qputenv("PULSE_SERVER", "unix:/tmp/not-for-servers");
    qputenv("LANG", "en_GB.UTF-8");
    ASSERT_TRUE(server->ensureRunning());
    const QStringList environment = strings(StandInWhisper::record(StandInWhisper::starts().first())["environment"]);
    QStringList expected{QStringLiteral("HOME"), QStringLiteral("LANG"), QStringLiteral("OMP_NUM_THREADS"),
                         QStringLiteral("OMP_WAIT_POLICY"), QStringLiteral("PWD")};  // PWD: the watchdog shell's
    if (qEnvironmentVariableIsSet("PATH")) expected << QStringLiteral("PATH");
    expected.sort();
    EXPECT_EQ(names(StandInWhisper::record(StandInWhisper::starts().first())["environment"]), expected);
    EXPECT_TRUE(environment.contains(QStringLiteral("OMP_WAIT_POLICY=PASSIVE")));
    EXPECT_TRUE(environment.contains(QStringLiteral("OMP_NUM_THREADS=%1").arg(ChildServer::threads())));
    EXPECT_TRUE(environment.contains(QStringLiteral("LANG=en_GB.UTF-8")));
    EXPECT_LE(ChildServer::threads(), ChildProcess::physicalCores());
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    qunsetenv("DISPLAY");
    qunsetenv("PULSE_SERVER");
}

TEST_F(WhisperServerTest, AStoppedServerIsKilledAfterTheGraceTimeAndSaysSo) {
    ASSERT_TRUE(server->ensureRunning());
    const pid_t standIn = StandInWhisper::starts().first();
    ASSERT_EQ(::kill(standIn, SIGSTOP), 0);  // it never acts on the terminate signal now
    ASSERT_TRUE(waitFor([&] { return StandInRecord::stopped(standIn); }, 10));
    server->stop();
    EXPECT_TRUE(gone(standIn, ChildServer::killWait + 1));
    // What was killed is its helper, which takes the server with it.
    const QStringList killed = TestHome::logLinesStarting(QStringLiteral("speech server did not end"));
    ASSERT_EQ(killed.size(), 1);
    EXPECT_TRUE(
        killed[0].startsWith(QStringLiteral("speech server did not end within 2 s of the terminate signal; killed (")));

    // One that acts on it ends, and the log says that too.
    ASSERT_TRUE(server->ensureRunning());
    server->stop();
    EXPECT_FALSE(ChildProcess::alive(StandInWhisper::starts().value(1)));
    EXPECT_EQ(TestHome::logLinesStarting(QStringLiteral("speech server ended")).size(), 1);
}

// A server ended in the background, one that takes the whole grace time included, is work the quit
// waits for: its end is over, and said in the log, before the process's own end begins.
TEST_F(WhisperServerTest, AnEndInTheBackgroundIsOverWhenTheProgramsWorkIs) {
    ASSERT_TRUE(server->ensureRunning());
    const pid_t standIn = StandInWhisper::starts().first();
    ASSERT_EQ(::kill(standIn, SIGSTOP), 0);
    ASSERT_TRUE(waitFor([&] { return StandInRecord::stopped(standIn); }, 10));
    server->stopInBackground();
    EXPECT_FALSE(server->running());
    ASSERT_TRUE(Workers::waitForDone(ChildServer::endGrace + ChildServer::killWait + 5));
    EXPECT_EQ(TestHome::logLinesStarting(QStringLiteral("speech server did not end")).size(), 1);
}

TEST_F(WhisperServerTest, AStoppedLeftoverIsKilledAtLaunch) {
    ASSERT_TRUE(server->ensureRunning());
    const pid_t standIn = StandInWhisper::starts().first();
    const pid_t watchdog = pid_t(Files::read(Paths::file(QStringLiteral("speech.pid"))).value_or("0").toInt());
    ::kill(watchdog, SIGKILL);
    ASSERT_TRUE(gone(watchdog, 10));
    ASSERT_EQ(::kill(standIn, SIGSTOP), 0);
    ASSERT_TRUE(waitFor([&] { return StandInRecord::stopped(standIn); }, 10));
    WhisperServer::cleanUpStale();
    EXPECT_TRUE(gone(standIn, ChildServer::killWait + 1));
    EXPECT_EQ(TestHome::logLinesStarting(QStringLiteral("leftover speech server did not end")).size(), 1);
}

TEST_F(WhisperServerTest, NoOtherAccountCanReachTheServerEvenWithItsCommandLine) {
    const std::optional<SecondAccount> account = SecondAccount::get();
    if (!account) GTEST_SKIP() << "no second account: one can only be made as root";
    const std::optional<QString> base = server->ensureRunning();
    ASSERT_TRUE(base);
    // Everything the other account needs is on the server's command line, which every account can read.
    const pid_t standIn = StandInWhisper::starts().first();
    const QStringList line = strings(StandInWhisper::record(standIn)["arguments"]);
    const QString port = line.value(line.indexOf(QStringLiteral("--port")) + 1);
    const QString path = line.value(line.indexOf(QStringLiteral("--request-path")) + 1);
    const QString script = QStringLiteral(
                               "exec 3<>/dev/tcp/127.0.0.1/%1 || exit 7; "
                               "printf 'GET %2/health HTTP/1.0\\r\\n\\r\\n' >&3; cat <&3")
                               .arg(port, path);
    auto asStranger = [&](const QStringList& command) {
        QProcess other;
        other.setProcessChannelMode(QProcess::MergedChannels);
        other.start(SecondAccount::runner(), account->as(command));
        EXPECT_TRUE(other.waitForFinished(20000));
        return std::make_pair(other.exitCode(), other.readAll());
    };
    const auto [reached, said] = asStranger({QStringLiteral("/bin/bash"), QStringLiteral("-c"), script});
    EXPECT_FALSE(said.contains("\"status\":\"ok\"")) << said.constData();
    EXPECT_EQ(reached, 7) << said.constData();
    // Nor can it join the server's namespaces and call from there.
    const auto [joined, saidInside] = asStranger(
        {QStringLiteral("nsenter"), QStringLiteral("--target"), QString::number(standIn), QStringLiteral("--user"),
         QStringLiteral("--net"), QStringLiteral("/bin/bash"), QStringLiteral("-c"), script});
    EXPECT_FALSE(saidInside.contains("\"status\":\"ok\"")) << saidInside.constData();
    EXPECT_NE(joined, 0) << saidInside.constData();
    // Our own requests still reach it.
    EXPECT_EQ(statusOf(*base + QStringLiteral("health"), server->connector()), 200);
}
