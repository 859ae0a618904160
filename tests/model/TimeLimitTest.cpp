#include <gtest/gtest.h>

#include <future>

#include "RunnerFixture.h"

using Step = ScriptedOnDeviceModel::Step;

class TimeLimitTest : public HomeTest {
protected:
    ManualClock clock;
};

TEST_F(TimeLimitTest, ValueBeforeTheLimitCancelsTheTimer) {
    const auto value = Cleaner::withTimeout<int>(15, [](std::stop_token) { return std::optional<int>(7); });
    EXPECT_EQ(value, 7);
    EXPECT_EQ(clock.pendingTimers(), 0);
}

TEST_F(TimeLimitTest, NoValueEndsTheRaceAtOnce) {
    // Nothing advances the clock: the race must not wait for its 15 s.
    EXPECT_FALSE(Cleaner::withTimeout<int>(15, [](std::stop_token) { return std::optional<int>(); }));
    EXPECT_EQ(clock.pendingTimers(), 0);
}

TEST_F(TimeLimitTest, LimitFirstStopsTheOperationAndAwaitsIt) {
    std::atomic<bool> ended{false};
    auto race = std::async(std::launch::async, [&] {
        return Cleaner::withTimeout<int>(8, [&](std::stop_token stop) {
            while (!stop.stop_requested()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            std::this_thread::sleep_for(std::chrono::milliseconds(20));  // a slow cancellation
            ended = true;
            return std::optional<int>(1);  // too late to count
        });
    });
    ASSERT_TRUE(eventually([&] { return clock.pendingTimers() == 1; }));
    clock.advance(7.9);
    EXPECT_EQ(race.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
    clock.advance(0.1);
    ASSERT_EQ(race.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    EXPECT_FALSE(race.get());
    EXPECT_TRUE(ended);  // never abandoned
}

TEST_F(TimeLimitTest, CallerStopEndsTheRace) {
    std::stop_source caller;
    auto race = std::async(std::launch::async, [&] {
        return Cleaner::withTimeout<int>(
            15,
            [](std::stop_token stop) {
                while (!stop.stop_requested()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
                return std::optional<int>();
            },
            caller.get_token());
    });
    ASSERT_TRUE(eventually([&] { return clock.pendingTimers() == 1; }));
    caller.request_stop();
    ASSERT_EQ(race.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    EXPECT_FALSE(race.get());
}

TEST_F(TimeLimitTest, StoppedWorkMakesNoFurtherCalls) {
    ScriptedOnDeviceModel device;
    device.script({Step::slow()});
    std::stop_source stop;
    auto call = std::async(std::launch::async, [&] {
        return Cleaner::run<Points>("Tidy.", "text", {}, {}, Cleaner::fast(stop.get_token()));
    });
    ASSERT_TRUE(device.waitForRequests(1));
    stop.request_stop();
    ASSERT_EQ(call.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    EXPECT_FALSE(call.get());
    EXPECT_EQ(device.requests().size(), 1);  // no normal try after the stop
}

TEST_F(TimeLimitTest, RunAppleLogsOneLineForAFailedRequest) {
    ScriptedOnDeviceModel device;
    device.script({Step::failure("the model refused")});
    EXPECT_FALSE(Cleaner::runApple<Points>("i", "p", std::nullopt, std::nullopt));
    EXPECT_EQ(TestHome::logLines(), QStringList{"model error Points: the model refused"});
    device.setAvailable(false);
    EXPECT_FALSE(Cleaner::runApple<Points>("i", "p", std::nullopt, std::nullopt));
    EXPECT_EQ(TestHome::logLines().size(), 1);
    EXPECT_EQ(device.requests().size(), 1);
}

// On the real clock, as in the program: the limit's timer runs on the event loop while the race waits on
// a worker thread. Short, and only its ending is asserted.
TEST(RealClockTimeLimit, LimitFiresFromTheEventLoop) {
    auto race = std::async(std::launch::async, [] {
        return Cleaner::withTimeout<int>(0.05, [](std::stop_token stop) {
            while (!stop.stop_requested()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            return std::optional<int>(1);
        });
    });
    while (race.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready) QCoreApplication::processEvents();
    EXPECT_FALSE(race.get());
}
