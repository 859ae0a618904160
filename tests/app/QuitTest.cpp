#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <csignal>

#include "core/Files.h"
#include "core/Paths.h"
#include "support/TestHome.h"
#include "support/WaitFor.h"

namespace {

QString logText() { return QString::fromUtf8(Files::read(Paths::file("parlune.log")).value_or(QByteArray())); }

}  // namespace

class QuitTest : public HomeTest, public ::testing::WithParamInterface<int> {};

TEST_P(QuitTest, SignalQuitsInOrderWithStatusZero) {
    QProcess parlune;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();  // the test's fresh home
    env.insert("QT_QPA_PLATFORM", "offscreen");
    parlune.setProcessEnvironment(env);
    parlune.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    parlune.start(QStringLiteral(PARLUNE_BINARY_DIR "/src/app/parlune"), {});
    ASSERT_TRUE(parlune.waitForStarted(30000));
    const bool started = waitFor([] { return logText().contains(" launch: Parlune started\n"); });
    if (!started) parlune.kill();
    ASSERT_TRUE(started) << logText().toStdString();

    ASSERT_EQ(::kill(pid_t(parlune.processId()), GetParam()), 0);
    ASSERT_TRUE(parlune.waitForFinished(60000));
    EXPECT_EQ(parlune.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(parlune.exitCode(), 0);
    const QString log = logText();
    EXPECT_TRUE(log.contains(" quit: signal\n")) << log.toStdString();
    EXPECT_TRUE(log.contains(" quit: bye\n")) << log.toStdString();
    EXPECT_FALSE(QFileInfo::exists(Paths::captures())) << "nothing changed, so the archive is not written";
}

INSTANTIATE_TEST_SUITE_P(Signals, QuitTest, ::testing::Values(SIGTERM, SIGINT),
                         [](const auto& info) { return info.param == SIGTERM ? "Term" : "Int"; });
