#include <gtest/gtest.h>

#include <QTimeZone>

#include "support/ManualClock.h"
#include "todos/TodoDays.h"
#include "todos/TodoVoice.h"

namespace {

struct Case {
    const char* said;
    const char* text;  // nullptr: not a to-do
    int daysOn;        // from the Monday it is said on
};

class TodoVoiceTest : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override { TodoDays::setZoneForTests(QTimeZone("Europe/London")); }
    void TearDown() override { TodoDays::setZoneForTests(QTimeZone()); }
    // Monday 14 December 2026, 10:00 in London.
    const QDateTime monday{QDate(2026, 12, 14), QTime(10, 0), QTimeZone("Europe/London")};
};

TEST_P(TodoVoiceTest, parse) {
    const Case c = GetParam();
    const auto got = TodoVoice::parse(QString::fromUtf8(c.said), monday);
    if (!c.text) {
        EXPECT_FALSE(got) << c.said << " -> " << got->text.toStdString();
        return;
    }
    ASSERT_TRUE(got) << c.said;
    EXPECT_EQ(got->text.toStdString(), c.text) << c.said;
    EXPECT_EQ(got->day, TodoDays::key(QDate(2026, 12, 14).addDays(c.daysOn))) << c.said;
}

INSTANTIATE_TEST_SUITE_P(
    Said, TodoVoiceTest,
    ::testing::Values(
        Case{"Add milk to my to-do list", "Milk", 0}, Case{"add milk to my to-do list tomorrow", "Milk", 1},
        Case{"Put call the dentist on my to do list for Friday.", "Call the dentist", 4},
        Case{"Add to my to-do list: buy stamps and envelopes", "Buy stamps and envelopes", 0},
        Case{"Okay, add to my to-do list buy milk tomorrow", "Buy milk", 1},
        Case{"New to-do book the car service next Friday", "Book the car service", 11},
        Case{"To-do: renew passport.", "Renew passport", 0},
        Case{"To do list. Pay the gas bill", "Pay the gas bill", 0},
        Case{"Buy bread, add it to my to-do list.", "Buy bread", 0},
        Case{"Call Anna please add that to my list tomorrow", "Call Anna", 1},
        Case{"Buy bread add it to my to-do list", nullptr, 0}, Case{"add milk to the list", nullptr, 0},
        Case{"Remember to buy milk", nullptr, 0}, Case{"Add this to my to-do list", nullptr, 0},
        Case{"Put it on today\u2019s list: water the plants", "Water the plants", 0},
        Case{"Stick renew the lease on my todo list on Monday", "Renew the lease", 7},
        Case{"Add to my notepad email Sam", "Email Sam", 0},
        Case{"Write to my to-do list to send the invoice", "Send the invoice", 0},
        Case{"add to my to-do list tomorrow call mum", "Call mum", 1},
        Case{"save it in my to-do list pick up the parcel", "Pick up the parcel", 0},
        Case{"I need to update the list", nullptr, 0}, Case{"add to my to-do list tomorrow", "Tomorrow", 0},
        Case{"new to-do", nullptr, 0}, Case{"", nullptr, 0},
        // Weekdays, with and without "this" and "next"; a weekday said on that weekday is a week on.
        Case{"add paint the fence to my to-do list on Wednesday", "Paint the fence", 2},
        Case{"add paint the fence to my to-do list this Sunday", "Paint the fence", 6},
        Case{"add paint the fence to my to-do list next Sunday", "Paint the fence", 13},
        Case{"add paint the fence to my to-do list by Saturday", "Paint the fence", 5},
        Case{"add paint the fence to my to-do list today", "Paint the fence", 0},
        // A list of items is filed as one line; a leading parenthesis goes, a closing one stays.
        Case{"add eggs, flour and sugar to my to-do list", "Eggs, flour and sugar", 0},
        Case{"to-do: (call the bank)", "Call the bank)", 0},
        // "to" followed by "do" across a sentence end is not a to-do.
        Case{"I want to. Do the list", nullptr, 0}, Case{"Um, so, new to-do's: ring the vet", "Ring the vet", 0}));

TEST(TodoVoiceTokens, JoinsToDoAndMarksSentenceEnds) {
    const auto toks = TodoVoice::tokens(QStringLiteral("Put it on my To do , list! \u201cnow\u201d"));
    ASSERT_EQ(toks.size(), 7);
    EXPECT_EQ(toks[4].word, "todo");
    EXPECT_EQ(toks[4].raw, "To do");
    EXPECT_TRUE(toks[4].endsSentence);  // the lone comma marks the word before it
    EXPECT_EQ(toks[5].word, "list");
    EXPECT_TRUE(toks[5].endsSentence);
    EXPECT_EQ(toks[6].word, "now");
    EXPECT_FALSE(toks[6].endsSentence);
    EXPECT_FALSE(toks[3].endsSentence);
}

TEST(TodoVoicePhrases, APhraseEndIsASentenceEndWhenTheRecogniserWritesNone) {
    const QString heard = QStringLiteral("buy bread add it to my to-do list");
    EXPECT_FALSE(TodoVoice::parse(heard));
    const QString marked = TodoVoice::withPhraseEnds(heard, {9, heard.size()});
    EXPECT_EQ(marked, "buy bread. add it to my to-do list.");
    EXPECT_EQ(TodoVoice::parse(marked)->text, "Buy bread");
    // A mark already there is not doubled, a blank before the end is stepped over, and stray ends are ignored.
    EXPECT_EQ(TodoVoice::withPhraseEnds(QStringLiteral("to-do: pay, call "), {6, 12, 17, 40}), "to-do: pay, call. ");
    EXPECT_EQ(TodoVoice::withPhraseEnds(QStringLiteral("to do"), {}), "to do");
}

TEST(TodoVoiceDays, NextWeekdaySkipsAWeekOnlyWhenItIsClose) {
    TodoDays::setZoneForTests(QTimeZone("Europe/London"));
    // Sunday evening: next Monday is a week after tomorrow.
    const QDateTime sunday(QDate(2026, 12, 13), QTime(20, 0), QTimeZone("Europe/London"));
    EXPECT_EQ(TodoVoice::dayAt({"next", "monday"}, sunday)->first, "2026-12-21");
    EXPECT_EQ(TodoVoice::dayAt({"monday"}, sunday)->first, "2026-12-14");
    EXPECT_EQ(TodoVoice::dayAt({"for", "next", "monday"}, sunday)->second, 3);
    EXPECT_FALSE(TodoVoice::dayAt({"for", "next"}, sunday));
    EXPECT_FALSE(TodoVoice::dayAt({}, sunday));
    TodoDays::setZoneForTests(QTimeZone());
}

TEST(TodoVoiceDays, TomorrowIsTheNextCalendarDayAcrossTheClockChange) {
    TodoDays::setZoneForTests(QTimeZone("Europe/London"));
    // Just after midnight on the 25-hour day the clocks go back, 24 hours on is still the same day; late
    // on the evening before the 23-hour day they go forward, 24 hours on is the day after tomorrow.
    const QDateTime early(QDate(2026, 10, 25), QTime(0, 30), QTimeZone("Europe/London"));
    EXPECT_EQ(TodoVoice::dayAt({"tomorrow"}, early)->first, "2026-10-26");
    const QDateTime late(QDate(2026, 3, 28), QTime(23, 30), QTimeZone("Europe/London"));
    EXPECT_EQ(TodoVoice::dayAt({"tomorrow"}, late)->first, "2026-03-29");
    TodoDays::setZoneForTests(QTimeZone());
}

}  // namespace
