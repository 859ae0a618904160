// Work handed to the event loop from other threads, up to and through the application object's end.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>
#include <QThread>
#include <atomic>
#include <thread>

#include "core/MainLoop.h"
#include "support/WaitFor.h"

namespace {

TEST(MainLoopTest, WorkFromAnotherThreadRunsOnTheEventLoop) {
    std::atomic<QThread*> ranOn{nullptr};
    bool posted = false;
    std::thread([&] { posted = MainLoop::post([&] { ranOn = QThread::currentThread(); }); }).join();
    EXPECT_TRUE(posted);
    ASSERT_TRUE(waitServing([&] { return ranOn.load() != nullptr; }, 10));
    EXPECT_EQ(ranOn.load(), QCoreApplication::instance()->thread());
}

TEST(MainLoopTest, AnApplicationEndingUnderPostingThreadsIsNeverPostedToOnceGoing) {
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QStringLiteral(PARLUNE_BINARY_DIR "/tests/core/mainloop_end"), {});
    ASSERT_TRUE(child.waitForStarted(10000));
    ASSERT_TRUE(child.waitForFinished(60000));
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0);
    EXPECT_EQ(child.readAllStandardOutput().trimmed(), "ended");
}

}  // namespace
