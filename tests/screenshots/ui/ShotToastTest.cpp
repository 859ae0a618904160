#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QLabel>
#include <QPushButton>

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
