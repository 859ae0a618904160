#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QThread>
#include <csignal>

#include "app/QuitSignals.h"
#include "core/Capture.h"
#include "core/Files.h"
#include "core/Paths.h"
#include "support/ParluneApp.h"
#include "support/TestHome.h"
#include "support/WaitFor.h"

namespace {

class QuitTest : public HomeTest, public ::testing::WithParamInterface<int> {};

TEST_P(QuitTest, SignalQuitsInOrderWithStatusZero) {
    ParluneApp parlune;
    ASSERT_TRUE(parlune.start()) << ParluneApp::logText().toStdString();
    ASSERT_EQ(::kill(pid_t(parlune.pid()), GetParam()), 0);
    EXPECT_EQ(parlune.waitForExit(), 0);
    EXPECT_TRUE(ParluneApp::logged("quit: signal")) << ParluneApp::logText().toStdString();
    EXPECT_TRUE(ParluneApp::logged("quit: bye")) << ParluneApp::logText().toStdString();
    EXPECT_FALSE(QFileInfo::exists(Paths::captures())) << "nothing changed, so the archive is not written";
}

INSTANTIATE_TEST_SUITE_P(Signals, QuitTest, ::testing::Values(SIGTERM, SIGINT, SIGHUP), [](const auto& info) {
    return info.param == SIGTERM ? "Term" : info.param == SIGINT ? "Int" : "Hup";
});

// The quit watch in a program whose event loop hangs: nothing but the watch can end it.
class StuckQuitTest : public HomeTest {
protected:
    void SetUp() override {
        HomeTest::SetUp();
        start("stuck");
    }
    void start(const QString& mode) {
        quitter.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        quitter.start(QStringLiteral(PARLUNE_BINARY_DIR "/tests/app/quitter/parlune_test_quitter"), {mode});
        ASSERT_TRUE(quitter.waitForStarted(30000));
        ASSERT_TRUE(quitter.waitForReadyRead(30000));
        ASSERT_EQ(quitter.readLine().trimmed(), "ready");
    }
    void TearDown() override {
        if (quitter.state() != QProcess::NotRunning) {
            quitter.kill();
            quitter.waitForFinished(10000);
        }
    }
    void term() { ASSERT_EQ(::kill(pid_t(quitter.processId()), SIGTERM), 0); }
    bool ended(double seconds) {
        return waitFor([&] { return quitter.waitForFinished(20) || quitter.state() == QProcess::NotRunning; }, seconds);
    }
    static QList<Capture> archived() {
        return CaptureFile::decode(Files::read(Paths::captures()).value_or("[]")).value_or(QList<Capture>());
    }
    QProcess quitter;
};

TEST_F(StuckQuitTest, ASecondSignalEndsItAtOnceWithTheArchiveWritten) {
    term();
    EXPECT_FALSE(ended(1)) << "the first signal waits for the quit";
    term();
    ASSERT_TRUE(ended(3.5)) << "before the 5 s limit";
    EXPECT_EQ(quitter.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(quitter.exitCode(), QuitSignals::forcedStatus) << "not a clean quit";
    ASSERT_EQ(archived().size(), 1);
    EXPECT_EQ(archived().first().text, "said just before the quit");
    EXPECT_TRUE(TestHome::logLines().contains("quit: a second signal; ending now"));
}

TEST_F(StuckQuitTest, OneSignalEndsItWhenTheLimitHasPassed) {
    term();
    ASSERT_TRUE(ended(30));
    EXPECT_EQ(quitter.exitCode(), QuitSignals::forcedStatus) << "not a clean quit";
    EXPECT_EQ(archived().size(), 1);
    const QStringList log = TestHome::logLines();
    EXPECT_TRUE(log.contains("quit: signal"));
    EXPECT_TRUE(log.contains("quit: not over in 5 s; ending now"));
    EXPECT_FALSE(log.contains("quit: bye")) << "the event loop never got to its quit";
}

// The quit was clean, but what comes after main outlasts the limit: the stores are going by then, so
// the end says and writes nothing more, and the status is the clean quit's.
class SlowEndQuitTest : public StuckQuitTest {
protected:
    void SetUp() override {
        HomeTest::SetUp();
        start("slowend");
    }
};

TEST_F(SlowEndQuitTest, TheLimitPassingAfterMainEndsTheProcessWithoutItsLastWords) {
    QElapsedTimer elapsed;
    elapsed.start();
    term();
    ASSERT_TRUE(ended(30));
    EXPECT_LT(elapsed.elapsed(), 7000) << "the slow end was cut short";
    EXPECT_EQ(quitter.exitCode(), 0);
    EXPECT_EQ(archived().size(), 1) << "written by the quit itself";
    const QStringList log = TestHome::logLines();
    EXPECT_TRUE(log.contains("quit: bye"));
    EXPECT_FALSE(log.contains("quit: not over in 5 s; ending now")) << log.join('\n').toStdString();
}

}  // namespace
