/*
 * Checks the small card that sums up today's to-dos: its status and backlog texts, its clicks and
 * its hover light. Each test builds a store and a card over it, with a callback that stands for
 * opening the list, and reads the card's state back through its getters. Clock, zone and language
 * are set first, since the texts depend on them.
 */
#include <gtest/gtest.h>

#include <QMouseEvent>
#include <QTest>
#include <QTimeZone>

#include "core/Uuid.h"
#include "support/ManualClock.h"
#include "support/TestHome.h"
#include "todos/TodoDays.h"
#include "todos/TodoStore.h"
#include "todos/ui/TodayCard.h"

namespace {

const QTimeZone london("Europe/London");

class TodayCardTest : public HomeTest {
protected:
    // British English is set as the default so that the date text can be compared with a literal;
    // TearDown puts the system's language back.
    void SetUp() override {
        HomeTest::SetUp();
        TodoDays::setZoneForTests(london);
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
    }
    void TearDown() override {
        QLocale::setDefault(QLocale::system());
        TodoDays::setZoneForTests(QTimeZone());
    }
    // A ticked item counts as done on its own day unless doneDay says otherwise; for an item not
    // ticked, doneDay is ignored.
    Todo make(const QString& day, bool done = false, std::optional<QString> doneDay = {}) {
        created = created.addSecs(60);
        return Todo{Uuid::make(), "x", day, done, done ? doneDay.value_or(day) : std::optional<QString>(), created};
    }

    ManualClock clock{QDateTime(QDate(2026, 12, 14), QTime(10, 0), london)};
    QDateTime created = QDateTime(QDate(2026, 12, 1), QTime(9, 0), QTimeZone::utc());
};

TEST_F(TodayCardTest, TellsHowTodayStands) {
    struct Case {
        const char* what;
        QList<Todo> list;
        const char* status;
        const char* backlog;
    };
    // The status looks at today's page only: no items gives "Nothing yet", items that are all
    // ticked give "All done". In the last case the item from the 10th was ticked on the 14th and
    // so counts for today, while the one from the 11th is the single backlog item.
    const QList<Case> cases{
        {"empty", {}, "Nothing yet", ""},
        {"three, one ticked", {make("2026-12-14"), make("2026-12-14", true), make("2026-12-14")}, "2 to do", ""},
        {"all ticked", {make("2026-12-14", true), make("2026-12-14", true)}, "All done", ""},
        {"two from yesterday", {make("2026-12-13"), make("2026-12-13")}, "Nothing yet", "2 backlog"},
        {"an earlier one ticked today",
         {make("2026-12-10", true, "2026-12-14"), make("2026-12-11")},
         "All done",
         "1 backlog"},
    };
    for (const Case& c : cases) {
        TodoStore store(c.list);
        TodayCard card(store, [] {});
        EXPECT_EQ(card.statusText(), c.status) << c.what;
        EXPECT_EQ(card.backlogText(), c.backlog) << c.what;
    }
}

TEST_F(TodayCardTest, AClickAnywhereOpensOnceAndTheCardFollowsTheStore) {
    TodoStore store(QList<Todo>{});
    int opened = 0;
    TodayCard card(store, [&] { ++opened; });
    card.show();
    EXPECT_EQ(card.size(), QSize(340, 44));
    EXPECT_EQ(card.toolTip(), "Open your to-do list");
    EXPECT_EQ(card.dateText(), "Mon, 14 Dec");  // the locale's own short weekday, day and month
    for (const QPoint at : {QPoint(20, 22), QPoint(300, 22), QPoint(170, 3)})
        QTest::mouseClick(&card, Qt::LeftButton, {}, at);
    // Three clicks, at the left, the right and near the top edge, must give exactly three calls: a
    // press and its release together open once.
    EXPECT_EQ(opened, 3);
    store.add(QStringLiteral("Milk"), TodoDays::today());
    // Nothing tells the card to refresh; it picks the new item up from the store.
    EXPECT_EQ(card.statusText(), "1 to do");
    // The grab draws both states without trouble.
    EXPECT_FALSE(card.grab().isNull());
}

// Hovering eases the card lit over its short ease; a card that goes away stops easing and comes back at rest.
TEST_F(TodayCardTest, TheHoverEasesInAndAHiddenCardComesBackAtRest) {
    TodoStore store(QList<Todo>{});
    TodayCard card(store, [] {});
    card.show();
    // The event is made by hand and sent directly, so the test does not depend on where the real
    // pointer is.
    QEnterEvent enter(QPointF(20, 20), QPointF(20, 20), QPointF(20, 20));
    QCoreApplication::sendEvent(&card, &enter);
    EXPECT_TRUE(card.hovered());
    EXPECT_TRUE(card.easing());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !card.easing(); }, 1000));
    EXPECT_EQ(card.lit(), 1);

    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&card, &leave);
    // The card must still be easing out here, or hiding it would prove nothing about a cut-off
    // ease.
    ASSERT_TRUE(card.easing());
    card.hide();
    EXPECT_FALSE(card.easing());
    EXPECT_FALSE(card.hovered());
    EXPECT_EQ(card.lit(), 0);
}

}  // namespace
