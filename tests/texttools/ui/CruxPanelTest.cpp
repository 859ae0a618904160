// The floating Crux panel: its states, the word count, Copy, re-fitting at the top right, and requests
// that overlap or finish while it is hidden.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>

#include "core/RichCopy.h"
#include "support/TestHome.h"
#include "texttools/ui/CruxPanel.h"
#include "texttools/ui/CruxView.h"

namespace {

class CruxPanelTest : public HomeTest {
protected:
    CruxView* view() const { return static_cast<CruxView*>(panel.panel()); }
    CruxPanel panel;
};

TEST_F(CruxPanelTest, WorkingThenNotesThenCopy) {
    const int request = panel.show(1);
    ASSERT_TRUE(panel.showing());
    EXPECT_EQ(view()->headerText(), QStringLiteral("· 1 words"));  // never made singular
    EXPECT_EQ(view()->stateText(), QStringLiteral("Getting to the crux…"));
    const int workingHeight = view()->height();

    const CruxNotes notes{
        "Lunch moved to Friday, a long sentence that wraps over more than one line of the panel for sure.",
        {"Noon", "The cafe"},
        {"Reply by Thursday"}};
    ASSERT_TRUE(panel.finish(request, notes));
    EXPECT_EQ(view()->stateText().left(11), QStringLiteral("Lunch moved"));
    ASSERT_TRUE(view()->copyButton());
    view()->copyButton()->click();
    // The crux's plain form, in the clipboard's three forms at once.
    EXPECT_EQ(QApplication::clipboard()->text(), RichCopy::plain(CruxView::plain(notes)));
    EXPECT_TRUE(QApplication::clipboard()->mimeData()->hasHtml());
    EXPECT_EQ(view()->copyButton()->text(), QStringLiteral("Copied"));

    // Re-fitted: 400 wide, taller than the working state, its top right 24 in from the work area's.
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const QRect frame = view()->geometry();
    EXPECT_EQ(frame.width(), 400);
    EXPECT_GT(frame.height(), workingHeight);
    EXPECT_EQ(frame.top(), area.top() + 24);
    EXPECT_EQ(frame.right(), area.right() - 24);

    // A new request starts over, with "Copy" again.
    panel.show(12);
    EXPECT_EQ(view()->stateText(), QStringLiteral("Getting to the crux…"));
    EXPECT_FALSE(view()->copied());
}

TEST_F(CruxPanelTest, AFailedRequestShowsTheFailureLine) {
    const int request = panel.show(40);
    panel.finish(request, std::nullopt);
    EXPECT_EQ(view()->stateText(), QStringLiteral("Couldn't get the crux of that. Try a shorter selection."));
    EXPECT_EQ(view()->headerText(), QStringLiteral("· 40 words"));
    EXPECT_EQ(view()->copyButton(), nullptr);
}

TEST_F(CruxPanelTest, AnEarlierRequestsLateAnswerNeverReplacesALaterOne) {
    const int first = panel.show(10);
    const int second = panel.show(20);
    EXPECT_FALSE(panel.finish(first, CruxNotes{"Old.", {}, {}}));
    EXPECT_EQ(view()->stateText(), QStringLiteral("Getting to the crux…"));
    EXPECT_EQ(view()->headerText(), QStringLiteral("· 20 words"));
    EXPECT_TRUE(panel.finish(second, CruxNotes{"New.", {}, {}}));
    EXPECT_EQ(view()->stateText(), QStringLiteral("New."));
}

TEST_F(CruxPanelTest, ClosedDuringARequestStaysHiddenAndTheWindowIsReused) {
    const int request = panel.show(3);
    QWidget* window = panel.panel();
    view()->closeButton()->click();
    EXPECT_FALSE(panel.showing());
    panel.finish(request, CruxNotes{"Done.", {}, {}});
    EXPECT_FALSE(panel.showing());
    panel.show(4);
    EXPECT_TRUE(panel.showing());
    EXPECT_EQ(panel.panel(), window);
}

}  // namespace
