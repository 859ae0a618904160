#include <gtest/gtest.h>

#include <QFileInfo>
#include <csignal>

#include "core/Paths.h"
#include "support/ParluneApp.h"
#include "support/TestHome.h"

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

INSTANTIATE_TEST_SUITE_P(Signals, QuitTest, ::testing::Values(SIGTERM, SIGINT),
                         [](const auto& info) { return info.param == SIGTERM ? "Term" : "Int"; });
