#include <gtest/gtest.h>

#include <QFileInfo>
#include <QProcess>
#include <QThread>
#include <csignal>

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
        quitter.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        quitter.start(QStringLiteral(PARLUNE_BINARY_DIR "/tests/app/quitter/parlune_test_quitter"), {"stuck"});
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
    EXPECT_EQ(quitter.exitCode(), 0);
    ASSERT_EQ(archived().size(), 1);
    EXPECT_EQ(archived().first().text, "said just before the quit");
    EXPECT_TRUE(TestHome::logLines().contains("quit: a second signal; ending now"));
}

TEST_F(StuckQuitTest, OneSignalEndsItWhenTheLimitHasPassed) {
    term();
    ASSERT_TRUE(ended(30));
    EXPECT_EQ(quitter.exitCode(), 0);
    EXPECT_EQ(archived().size(), 1);
    const QStringList log = TestHome::logLines();
    EXPECT_TRUE(log.contains("quit: signal"));
    EXPECT_TRUE(log.contains("quit: not over in 5 s; ending now"));
    EXPECT_FALSE(log.contains("quit: bye")) << "the event loop never got to its quit";
}

}  // namespace
