#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QToolButton>

#include "screenshots/ShotStore.h"
#include "screenshots/ui/ShotToast.h"
#include "support/ManualClock.h"
#include "support/TestHome.h"

namespace {

QStringList buttons(const QWidget& w) {
    QStringList out;
    for (const QPushButton* b : w.findChildren<QPushButton*>()) out << b->text();
    return out;
}

Shot kept(const QString& kind, const QString& text = {}) {
    Shot s = Shot::make();
    s.kind = kind;
    s.text = text;
    s.file = kind + "-1.png";
    QImage image(200, 100, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    image.save(QDir(Paths::shots()).filePath(s.file));
    return s;
}

class ShotToastTest : public HomeTest {
protected:
    ManualClock clock;
    ShotToast& toast = ShotToast::shared();
};

TEST(ShotToastWords, TheTitleCountsRunsOfNonBlankCharacters) {
    struct Case {
        QString words, title;
    };
    const QList<Case> cases = {
        {"", "0 words copied"},
        {"one", "1 word copied"},
        {"one  two\nthree", "3 words copied"},
        {"  spaced   out  ", "2 words copied"},
    };
    for (const Case& c : cases) EXPECT_EQ(ShotToast::wordTitle(c.words), c.title) << c.words.toStdString();
}

TEST_F(ShotToastTest, AScreenshotToastHasItsPictureAndThreeButtonsForSevenSeconds) {
    toast.shot(kept("shot"));
    EXPECT_TRUE(toast.isVisible());
    EXPECT_EQ(toast.model().title, "Copied · ready to paste");
    EXPECT_EQ(buttons(toast), QStringList({"Open big", "Save as JPEG…", "Show all"}));
    EXPECT_TRUE(toast.findChild<QLabel*>("picture"));
    clock.advance(6.9);
    EXPECT_TRUE(toast.isVisible());
    clock.advance(0.2);
    EXPECT_FALSE(toast.isVisible());
}

TEST_F(ShotToastTest, ATextToastShowsTheWordsAndNoSaveButton) {
    toast.text(kept("text", "first line\nsecond\nthird\nfourth"));
    EXPECT_EQ(toast.model().title, "5 words copied");
    EXPECT_EQ(buttons(toast), QStringList({"Open", "Show all"}));
    EXPECT_EQ(toast.findChild<QLabel*>("words")->text(), "first line\nsecond\nthird");
}

TEST_F(ShotToastTest, AGrabThatWasNotKeptCannotBeOpened) {
    // The words were copied but the picture could not be written, so the store has no such shot.
    const Shot grab = kept("text", "copied words");  // a picture of that name there by chance
    toast.text(grab, false);
    EXPECT_EQ(toast.model().title, "2 words copied");
    EXPECT_EQ(buttons(toast), QStringList({"Show all"}));
    QLabel* picture = toast.findChild<QLabel*>("picture");
    ASSERT_TRUE(picture);
    QMouseEvent click(QEvent::MouseButtonRelease, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(picture, &click);
    EXPECT_TRUE(toast.isVisible());  // the click opened nothing
}

TEST_F(ShotToastTest, MessagesShowTheirSymbolAndLastFourOrTwelveSeconds) {
    toast.message("Allow Screen Recording for Parlune", QString("detail"), true);
    EXPECT_EQ(toast.findChild<QLabel*>("symbol")->property("symbol").toString(), "exclamationmark.triangle");
    EXPECT_EQ(buttons(toast), QStringList({"Open Settings"}));
    clock.advance(11.9);
    EXPECT_TRUE(toast.isVisible());
    clock.advance(0.2);
    EXPECT_FALSE(toast.isVisible());

    toast.message("Reading the text…", std::nullopt, false);
    EXPECT_EQ(toast.findChild<QLabel*>("symbol")->property("symbol").toString(), "text.viewfinder");
    EXPECT_TRUE(buttons(toast).isEmpty());
    EXPECT_FALSE(toast.findChild<QLabel*>("detail"));
    clock.advance(4.1);
    EXPECT_FALSE(toast.isVisible());
}

TEST_F(ShotToastTest, AToastReplacingAShownOneSitsWholeInsideItsScreenForItsOwnTime) {
    // A grab shows "Reading the text…" first; the word toast then replaces it while it shows.
    const QRect area = toast.screen()->availableGeometry();
    toast.message("Reading the text…", std::nullopt, false);
    clock.advance(1);
    toast.text(kept("text", "a line of words that were read"));
    EXPECT_GE(toast.width(), 380);
    EXPECT_TRUE(area.contains(toast.geometry())) << toast.x() << "," << toast.y() << " " << toast.width();
    EXPECT_EQ(toast.geometry().right(), area.right() - 20);
    EXPECT_EQ(toast.geometry().bottom(), area.bottom() - 50);
    clock.advance(6.9);
    EXPECT_TRUE(toast.isVisible());
    clock.advance(0.2);
    EXPECT_FALSE(toast.isVisible());
}

TEST_F(ShotToastTest, ANewToastReplacesTheOldAndGetsItsOwnFullTime) {
    toast.message("first", std::nullopt, false);
    clock.advance(3);
    toast.shot(kept("shot"));
    clock.advance(2);  // past the first toast's end
    EXPECT_TRUE(toast.isVisible());
    EXPECT_EQ(toast.model().title, "Copied · ready to paste");
    clock.advance(5.1);
    EXPECT_FALSE(toast.isVisible());
}

TEST_F(ShotToastTest, AMessageAskedToFollowShowsWhenTheCurrentOneEnds) {
    toast.message("Copied with your marks", QString("Ready to paste anywhere with Ctrl+V."), false);
    toast.after("The unblurred original is kept", QString("Use Go back to the original…"));
    EXPECT_EQ(toast.model().title, "Copied with your marks");
    clock.advance(4.1);
    EXPECT_TRUE(toast.isVisible());
    EXPECT_EQ(toast.model().title, "The unblurred original is kept");
    clock.advance(4.1);
    EXPECT_FALSE(toast.isVisible());
    // Closed early, the waiting one shows at once; with nothing showing it shows at once too.
    toast.message("first", std::nullopt, false);
    toast.after("second", std::nullopt);
    toast.findChild<QToolButton*>("close")->click();
    EXPECT_EQ(toast.model().title, "second");
    toast.dismiss();
    toast.after("alone", std::nullopt);
    EXPECT_TRUE(toast.isVisible());
    EXPECT_EQ(toast.model().title, "alone");
}

TEST_F(ShotToastTest, ClosingEarlyLeavesNothingForTheOldTimerToDo) {
    toast.shot(kept("shot"));
    toast.dismiss();
    EXPECT_FALSE(toast.isVisible());
    clock.advance(8);
    EXPECT_FALSE(toast.isVisible());
    EXPECT_EQ(clock.pendingTimers(), 0);
}

TEST_F(ShotToastTest, AShotWhosePictureIsMissingShowsTheSymbolAndKeepsItsButtons) {
    Shot s = Shot::make();
    s.file = "gone.png";
    toast.shot(s);
    EXPECT_FALSE(toast.findChild<QLabel*>("picture"));
    EXPECT_EQ(toast.findChild<QLabel*>("symbol")->property("symbol").toString(), "text.viewfinder");
    EXPECT_EQ(buttons(toast).size(), 3);
}

}  // namespace
