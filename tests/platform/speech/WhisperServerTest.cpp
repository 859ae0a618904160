// The speech server as our own child process, against the stand-in server program.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>

#include "core/Files.h"
#include "core/Paths.h"
#include "core/Settings.h"
#include "core/Http.h"
#include "platform/process/ChildProcess.h"
#include "platform/speech/WhisperServer.h"
#include "support/ManualClock.h"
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

bool gone(pid_t pid, double seconds) {
    return waitFor([pid] { return !ChildProcess::alive(pid); }, seconds);
}

long statusOf(const QString& url) {
    Http::Request request;
    request.url = url;
    request.timeout = 10;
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
                               QString::number(ChildServer::threadCount(QThread::idealThreadCount())),
                               QStringLiteral("-l"),
                               QStringLiteral("en"),
                               QStringLiteral("-nc")};
    EXPECT_EQ(strings(seen["arguments"]), expected);
    EXPECT_EQ(strings(seen["parent"]).mid(0, 2), (QStringList{QStringLiteral("/bin/sh"), QStringLiteral("-c")}));
    // Only the secret path reaches it: a caller who does not know it gets nothing.
    EXPECT_EQ(statusOf(*base + QStringLiteral("health")), 200);
    EXPECT_EQ(statusOf(QStringLiteral("http://127.0.0.1:%1/health").arg(port)), 404);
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
                WhisperServer::arguments(otherModel, ChildServer::freePort(), WhisperServer::newRequestPath()));
    ASSERT_TRUE(other.waitForStarted());

    WhisperServer::cleanUpStale();
    EXPECT_EQ(TestHome::logLinesStarting(QStringLiteral("stopped a leftover")),
              QStringList{QStringLiteral("stopped a leftover speech server (%1)").arg(standIn)});
    EXPECT_TRUE(gone(standIn, 5));
    EXPECT_FALSE(QFileInfo::exists(Paths::file(QStringLiteral("speech.pid"))));
    EXPECT_FALSE(other.waitForFinished(300));
    EXPECT_EQ(other.state(), QProcess::Running);
    other.kill();
    other.waitForFinished();
}
