// The word bubble's content and its life on the screen, offscreen and on the manual clock.
#include <gtest/gtest.h>

#include <QLabel>

#include "core/Settings.h"
#include "support/ManualClock.h"
#include "support/TestHome.h"
#include "support/WaitFor.h"
#include "vocabulary/ui/WordBubble.h"

namespace {

QStringList texts(const QWidget* view, const char* name) {
    QStringList out;
    for (const QLabel* label : view->findChildren<QLabel*>(QString::fromLatin1(name))) out << label->text();
    return out;
}

class WordBubbleTest : public HomeTest {
protected:
    ManualClock clock;
};

TEST_F(WordBubbleTest, TheHeaderCountsTheWords) {
    EXPECT_EQ(texts(new WordBubbleView({{"lucid", 1, ""}}), "header"), QStringList{"NEW WORD USED"});
    WordBubbleView two({{"lucid", 1, ""}, {"terse", 2, ""}});
    EXPECT_EQ(texts(&two, "header"), QStringList{"NEW WORDS USED"});
    EXPECT_EQ(texts(&two, "word"), (QStringList{"lucid", "terse"}));
}

TEST_F(WordBubbleTest, EachWordShowsItsUseAndWhatIsLeft) {
    struct Case {
        WordHit hit;
        QString ordinal;
        QString second;  // empty: no second line
        QColor mark;
    };
    const QColor lime = QColor::fromRgbF(0.7f, 1.0f, 0.15f), sky = QColor::fromRgbF(0.25f, 0.9f, 1.0f),
                 gold = QColor::fromRgbF(1.0f, 0.8f, 0.15f);
    const QList<Case> cases = {
        {{"lucid", 1, "clear"}, "1st use", "2 more to make it yours", lime},
        {{"lucid", 2, "clear"}, "2nd use", "1 more to make it yours", sky},
        {{"lucid", 3, "clear"}, "3rd use \u00b7 it's yours!", "clear", gold},
        {{"lucid", 3, ""}, "3rd use \u00b7 it's yours!", "", gold},
        {{"lucid", 7, "clear"}, "7th use", "clear", gold},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hit.nth);
        WordBubbleView view({c.hit});
        EXPECT_EQ(texts(&view, "ordinal"), QStringList{c.ordinal});
        EXPECT_EQ(texts(&view, "second"), c.second.isEmpty() ? QStringList{} : QStringList{c.second});
        EXPECT_EQ(WordBubbleView::mark(c.hit.nth), c.mark);
    }
}

TEST_F(WordBubbleTest, TheStayFollowsThePillsMessageTime) {
    struct Case {
        QVariant stored;
        double stay;
    };
    for (const Case& c : QList<Case>{{{}, 5.0}, {0.3, 0.8}, {6.0, 10.0}, {QStringLiteral("soon"), 5.0}}) {
        if (c.stored.isValid()) Settings::shared().set(QStringLiteral("pillMessageStay"), c.stored);
        EXPECT_DOUBLE_EQ(WordBubble::stay(), c.stay) << c.stored.toString().toStdString();
    }
}

TEST_F(WordBubbleTest, ItFadesAfterItsStayAndAnEmptyListLeavesItAlone) {
    WordBubble bubble;
    bubble.show({});
    EXPECT_EQ(bubble.panel(), nullptr);
    bubble.show({{"lucid", 1, ""}});
    QWidget* panel = bubble.panel();
    ASSERT_TRUE(panel);
    EXPECT_TRUE(panel->isVisible());
    bubble.show({});
    EXPECT_EQ(bubble.panel(), panel);
    clock.advance(4.9);
    EXPECT_TRUE(panel->isVisible());
    clock.advance(0.1);
    EXPECT_TRUE(waitServing([&] { return !panel->isVisible(); }, 10));
}

TEST_F(WordBubbleTest, ANewBubbleReplacesTheOldOneAndOutlivesItsFade) {
    WordBubble bubble;
    bubble.show({{"lucid", 1, ""}});
    QPointer<QWidget> first = bubble.panel();
    clock.advance(5);  // the first one starts fading
    bubble.show({{"terse", 2, ""}});
    QWidget* second = bubble.panel();
    ASSERT_NE(second, first.data());
    EXPECT_TRUE(!first || !first->isVisible());
    // Long past the first fade's end, the new bubble is still up, for its own full stay.
    QElapsedTimer real;
    real.start();
    waitServing([&] { return real.elapsed() > 700; }, 5);
    EXPECT_TRUE(second->isVisible());
    clock.advance(4.9);
    EXPECT_TRUE(second->isVisible());
    clock.advance(0.1);
    EXPECT_TRUE(waitServing([&] { return !second->isVisible(); }, 10));
}

}  // namespace
