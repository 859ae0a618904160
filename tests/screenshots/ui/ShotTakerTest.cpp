#include <gtest/gtest.h>

#include "platform/ScreenCaptureAccess.h"
#include "screenshots/ShotStore.h"
#include "screenshots/ui/ShotTaker.h"
#include "screenshots/ui/ShotToast.h"
#include "screenshots/ui/ShotsPane.h"
#include "support/ManualClock.h"
#include "support/TestHome.h"

namespace {

// A desktop that refuses screen capture, and asks the user once when requested.
class RefusedAccess final : public ScreenCaptureAccess {
public:
    bool allowed() override { return false; }
    void request() override { ++requests; }
    int requests = 0;
};

class ShotTakerTest : public HomeTest {
protected:
    void SetUp() override {
        HomeTest::SetUp();
        ScreenCaptureAccess::setShared(&refused);
    }
    void TearDown() override { ScreenCaptureAccess::setShared(nullptr); }
    ManualClock clock;
    RefusedAccess refused;
};

TEST_F(ShotTakerTest, WithoutScreenCaptureTheToastSaysHowToAllowItAndNothingIsKept) {
    std::optional<bool> kept;
    ShotTaker::shared().screenshot(ShotTaker::Area::region, [&](bool k) { kept = k; });
    ASSERT_TRUE(kept);
    EXPECT_FALSE(*kept);
    EXPECT_EQ(refused.requests, 1);
    const ShotToastModel& toast = ShotToast::shared().model();
    EXPECT_EQ(toast.title, "Allow Screen Recording for Parlune");
    EXPECT_TRUE(toast.openSettings);
    EXPECT_TRUE(ShotStore::shared().shots().isEmpty());
    EXPECT_FALSE(TestHome::logLinesStarting("screenshot: none, ").isEmpty());
    clock.advance(11.9);
    EXPECT_TRUE(ShotToast::shared().isVisible());
    clock.advance(0.2);
    EXPECT_FALSE(ShotToast::shared().isVisible());
}

TEST_F(ShotTakerTest, AGrabWithoutScreenCaptureEndsQuietlyAndThePageWarns) {
    bool ended = false;
    ShotTaker::shared().grabText([&] { ended = true; });
    EXPECT_TRUE(ended);
    EXPECT_TRUE(TestHome::logLinesStarting("grab text: ").isEmpty());
    ShotsPane pane;
    EXPECT_TRUE(pane.findChild<QWidget*>("banner"));
}

}  // namespace
