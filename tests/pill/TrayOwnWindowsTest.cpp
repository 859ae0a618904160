// The open tray's click-away and Escape watch only what goes to other programs: a click in one of
// Parlune's own windows, or Escape typed into one, is that window's business.
#include <gtest/gtest.h>

#include <QTest>
#include <QWidget>

#include "pill/Arsenal.h"
#include "pill/PillFixture.h"
#include "platform/Keys.h"

namespace {
class TrayOwnWindowsTest : public PillFixture {
protected:
    void SetUp() override {
        PillFixture::SetUp();
        tray_.makePanel = [](Arsenal&) { return std::make_unique<ScriptedPanel>(); };
        window_ = std::make_unique<QWidget>();
        window_->setGeometry(100, 100, 400, 300);
        window_->show();
        window_->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
    }
    void open() {
        tray_.show(Arsenal::list(true, std::nullopt, QStringLiteral("Shift + Super"), false), QString());
        clock_.advance(1);  // past the click-away grace
    }

    Arsenal tray_;
    std::unique_ptr<QWidget> window_;  // a main window of ours, in front
};

TEST_F(TrayOwnWindowsTest, EscapeInOurWindowLeavesTheTrayAndElsewhereClosesIt) {
    open();
    keys_.tap(Keys::Escape);
    EXPECT_TRUE(tray_.showing()) << "Escape went to our own window";
    window_.reset();  // another program is in front now
    QTest::qWait(10);
    keys_.tap(Keys::Escape);
    EXPECT_TRUE(tray_.hiding());
}

TEST_F(TrayOwnWindowsTest, AClickInOurWindowLeavesTheTrayAndOneOutsideClosesIt) {
    for (bool clickAway : {true, false}) {
        put(QStringLiteral("pillCloseOnClickAway"), clickAway);
        open();
        pointer_.click(1, QPoint(300, 250));
        pointer_.click(3, QPoint(300, 250));
        EXPECT_TRUE(tray_.showing()) << clickAway;
        pointer_.click(1, QPoint(700, 600));
        EXPECT_TRUE(tray_.hiding()) << clickAway;
        clock_.advance(1);
    }
}
}  // namespace
