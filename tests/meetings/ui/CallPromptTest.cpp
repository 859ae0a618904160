// The call prompt card and its floating window, offscreen.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "meetings/ui/CallPrompt.h"
#include "support/TestHome.h"

namespace {

using CallPromptTest = HomeTest;

// Uses the card directly, without a panel, and counts the calls to each action to show that one
// button does not run the other's.
TEST_F(CallPromptTest, TheCardNamesTheCallAndItsButtonsRunTheirActions) {
    int takes = 0, laters = 0;
    CallPrompt card(
        "Zoom", [&] { ++takes; }, [&] { ++laters; });
    EXPECT_EQ(card.size(), QSize(340, 96));
    auto* line = card.findChild<QLabel*>("line");
    ASSERT_TRUE(line);
    EXPECT_EQ(line->text(), "Zoom call started");
    EXPECT_EQ(card.takeButton()->text(), "Take notes");
    EXPECT_EQ(card.laterButton()->text(), "Not now");

    card.show();
    QTest::mouseClick(card.takeButton(), Qt::LeftButton);
    // Lets an action that was queued by the click run before the counters are read.
    QCoreApplication::processEvents();
    EXPECT_EQ(takes, 1);
    EXPECT_EQ(laters, 0);
    QTest::mouseClick(card.laterButton(), Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(laters, 1);
}

TEST_F(CallPromptTest, ThePanelSitsSixteenInFromTheTopRightOfTheWorkAreaAndTakesNoFocus) {
    // 356 is the card's width of 340 plus the gap of 16. The second area ends at 100 + 1000 = 1100
    // and starts at 30, so the card goes to x = 744 and y = 30 + 16 = 46.
    EXPECT_EQ(CallPromptPanel::place(QRect(0, 0, 1280, 800)), QPoint(1280 - 356, 16));
    EXPECT_EQ(CallPromptPanel::place(QRect(100, 30, 1000, 700)), QPoint(1100 - 356, 46)) << "below a top panel";

    auto panel = std::make_unique<CallPromptPanel>();
    panel->show(
        "Teams", [] {}, [] {});
    // A QPointer turns null when its object is deleted, so it can still be asked after the panel
    // is gone.
    QPointer<CallPrompt> card = panel->card();
    ASSERT_TRUE(card);
    EXPECT_TRUE(card->isVisible());
    EXPECT_TRUE(card->isWindow());
    const Qt::WindowFlags flags = card->windowFlags();
    EXPECT_TRUE(flags & Qt::WindowDoesNotAcceptFocus);
    EXPECT_TRUE(flags & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(flags & Qt::FramelessWindowHint);
    // The window type is a value within the flags and not a single bit, so it is cut out with the
    // mask before it is compared.
    EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Tool);
    EXPECT_TRUE(card->testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_EQ(card->size(), QSize(340, 96));

    panel.reset();
    EXPECT_FALSE(card && card->isVisible()) << "dropping the panel takes the card off the screen";
    // Deferred deletions wait for an event loop, and none is running in the test. They are
    // delivered by hand here.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(card) << "and frees it";
}

// Checks the painted pixels by their alpha. The card keeps its 340 by 96, and the widget grows by
// the margin on both sides to make room for the shadow.
TEST_F(CallPromptTest, WithAShadowTheCardKeepsItsSizeAndASoftShadowFallsRoundIt) {
    CallPrompt card(
        "Zoom", [] {}, [] {}, nullptr, true);
    card.setAttribute(Qt::WA_TranslucentBackground);
    EXPECT_EQ(card.card().size(), QSize(340, 96));
    EXPECT_EQ(card.size(), QSize(340, 96) + QSize(2 * card.margin(), 2 * card.margin()));
    // The fixed format makes sure that the image has an alpha channel to read.
    const QImage shot = card.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    const QRect body = card.card();
    const int midX = body.center().x();
    // Opaque on the card; below it a shadow that fades out towards the window's edge.
    EXPECT_EQ(qAlpha(shot.pixel(body.center())), 255);
    // Three pixels below the card, where the shadow is present but faint. `far` is the last row of
    // the image, where it must be weaker still.
    const int near = qAlpha(shot.pixel(midX, body.bottom() + 3));
    const int far = qAlpha(shot.pixel(midX, shot.height() - 1));
    EXPECT_GT(near, 0);
    EXPECT_LT(near, 80);
    EXPECT_LT(far, near);
    EXPECT_EQ(qAlpha(shot.pixel(0, 0)), 0);
    // A shadow falls a little below: stronger under the card than above it.
    EXPECT_GT(near, qAlpha(shot.pixel(midX, body.top() - 3)));
    // The buttons sit on the card, not in the margin.
    EXPECT_TRUE(body.contains(card.takeButton()->geometry()));
}

// The watch drops the panel from inside the button's own action.
TEST_F(CallPromptTest, AnActionMayDropThePanelItCameFrom) {
    auto panel = std::make_unique<CallPromptPanel>();
    bool taken = false;
    panel->show(
        "Slack",
        [&] {
            // This destroys the panel while its card's button is still handling the click. The
            // card therefore has to outlive the call and be deleted later, or the button would
            // return into freed memory.
            panel.reset();
            taken = true;
        },
        [] {});
    QPointer<CallPrompt> card = panel->card();
    QTest::mouseClick(card->takeButton(), Qt::LeftButton);
    QCoreApplication::processEvents();
    // Carries out the deferred deletion, so that the check below can see the card gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(taken);
    EXPECT_FALSE(card);
}

}  // namespace
