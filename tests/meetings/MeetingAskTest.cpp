/*
 * Tests how passages are found for a question, without a model. The early tests take the steps one
 * at a time: the question's words, its date range, and the cutting of a meeting into a notes
 * passage and transcript windows. The later ones go through rank, which puts these together and
 * returns the picked passages with their scores. Passages are kept between calls to rank, so some
 * tests ask twice, or change a meeting in between, to see that keeping them does not alter a
 * result. Dates are counted from one fixed Monday.
 */
#include <gtest/gtest.h>

#include <QTimeZone>
#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <functional>

#include "core/Uuid.h"
#include "meetings/MeetingAsk.h"

namespace {

class MeetingAskTest : public ::testing::Test {
protected:
    // The expected ranges begin and end at midnight UTC, so the local time zone has to be UTC too,
    // or days worked out in local time would be shifted.
    void SetUp() override {
        ::setenv("TZ", "UTC", 1);
        ::tzset();
    }
    // Monday 14 December 2026, 14:54 UTC.
    const QDateTime monday = QDateTime(QDate(2026, 12, 14), QTime(14, 54, 18), QTimeZone::utc());
};

Meeting meeting(const QString& title, const QDateTime& start, const QStringList& lines = {}) {
    Meeting m;
    m.id = Uuid::make();
    m.title = title;
    m.start = start;
    m.status = "done";
    double at = 0;
    // at grows before it is used, so the lines start at 10, 20, 30 seconds and so on. The window
    // tests rely on this to tell which line a passage begins with.
    for (const QString& l : lines) m.segments << Segment{Uuid::make(), "You", at += 10, l};
    return m;
}

// One ending is taken off, and the result is then checked against the stop words. So "meetings"
// becomes "meeting" and is dropped, while "meeting" becomes "meet" and stays. Short words such as
// "goes" and "cats" keep their ending, and "don't" splits at the apostrophe, its single "t" being
// dropped.
TEST_F(MeetingAskTest, WordsAreStemmedOnceAndStopWordsDroppedAfterStemming) {
    const std::pair<const char*, QStringList> cases[] = {
        {"meeting", {"meet"}},
        {"meetings", {}},
        {"talked matches notes dates goes cats", {"match", "note", "date", "goes", "cats"}},
        {"calls call", {}},
        {"don't q3 2025", {"don", "q3", "2025"}},
        {"Did we talk about ANYTHING?", {}},  // "anything" is a stop word, stemmed or not
        {"Budget, budget!", {"budget", "budget"}},
        {"a b c", {}},
        {"cafés", {"café"}},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(MeetingAsk::words(text), expected) << text;
}

TEST_F(MeetingAskTest, DateRanges) {
    const QDateTime todayStart(QDate(2026, 12, 14), QTime(0, 0), QTimeZone::utc());
    const auto day = [](int y, int m, int d) { return QDateTime(QDate(y, m, d), QTime(0, 0), QTimeZone::utc()); };
    struct Case {
        const char* question;
        QDateTime now;
        std::optional<std::pair<QDateTime, QDateTime>> range;
    };
    const QDateTime tuesday = monday.addDays(1);
    // A finished period ends where the next one begins, and one still running ends a second after
    // now. Weeks start on Monday, so "this week" asked on a Monday covers today alone. A weekday
    // means its latest occurrence with today included: "on Monday" is the 14th whether asked that
    // day or on the Tuesday. "mondays" is not taken for a weekday.
    const Case cases[] = {
        {"what happened this morning", monday, std::pair{todayStart, monday.addSecs(1)}},
        {"yesterday?", monday, std::pair{day(2026, 12, 13), todayStart}},
        {"last week", monday, std::pair{day(2026, 12, 7), todayStart}},
        {"What did we agree this weekend?", monday, std::pair{todayStart, monday.addSecs(1)}},  // "this week"
        {"last month", monday, std::pair{day(2026, 11, 1), day(2026, 12, 1)}},
        {"this month", monday, std::pair{day(2026, 12, 1), monday.addSecs(1)}},
        {"on Monday", monday, std::pair{todayStart, day(2026, 12, 15)}},
        {"on Monday", tuesday, std::pair{todayStart, day(2026, 12, 15)}},
        {"on Sunday", monday, std::pair{day(2026, 12, 13), todayStart}},
        {"mondays are long", monday, std::nullopt},
        {"the budget", monday, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(MeetingAsk::dateRange(c.question, c.now), c.range) << c.question;
}

TEST_F(MeetingAskTest, TranscriptWindowsOfAbout700Characters) {
    const QString line100 = QString(95, 'x');  // "You: " and 95: 100 characters a line
    QStringList ten;
    for (int i = 0; i < 10; ++i) ten << line100;
    QList<MeetingAsk::Passage> ps = MeetingAsk::passages(meeting("t", monday, ten));
    // Seven lines reach 700; the next window starts with the seventh line.
    ASSERT_EQ(ps.size(), 2);
    EXPECT_EQ(ps[0].text().count('\n'), 6);
    EXPECT_EQ(ps[1].at, 70);
    EXPECT_EQ(ps[1].text().count('\n'), 3);

    ps = MeetingAsk::passages(meeting("t", monday, {QString(800, 'y'), "short one", "short two"}));
    ASSERT_EQ(ps.size(), 2);
    EXPECT_FALSE(ps[0].text().contains('\n'));  // a long line is a window of its own
    EXPECT_EQ(ps[1].at, 20);                    // and the next starts after it

    ps = MeetingAsk::passages(meeting("t", monday, {"only line"}));
    ASSERT_EQ(ps.size(), 1);
    EXPECT_EQ(ps[0].text(), "You: only line");
    EXPECT_TRUE(ps[0].segmentID);
}

TEST_F(MeetingAskTest, NotesPassageOnlyWithNotes) {
    Meeting m = meeting("Launch", monday, {"hello"});
    EXPECT_TRUE(MeetingAsk::passages(m).first().segmentID);  // no notes: windows only
    m.decisions = {"Ship Friday"};
    m.actions = {"Sam: deck"};
    const auto ps = MeetingAsk::passages(m);
    EXPECT_FALSE(ps.first().segmentID);
    // An empty summary leaves no "Summary:" line behind, and the notes come before the transcript
    // windows.
    EXPECT_EQ(ps.first().text(), "Notes for \"Launch\"\nDecisions: Ship Friday\nActions: Sam: deck");
}

TEST_F(MeetingAskTest, RankingCases) {
    // Two days before Monday the 14th is Saturday the 12th. The last cases depend on it: "on
    // saturday" finds this meeting alone, while "yesterday", the 13th, finds none and falls back
    // to both searchable meetings.
    Meeting budget = meeting("Budget", monday.addDays(-2), {"the budget for the launch was approved"});
    budget.summary = "We went over the budget.";
    budget.decisions = {"Budget approved"};
    budget.them = "Sam Lee, Priya";
    Meeting other = meeting("Other", monday.addDays(-40), {"nothing about money here at all"});
    other.summary = "Unrelated.";
    const Meeting silent = meeting("Silent", monday);  // no transcript, no summary: never searched
    const QList<Meeting> all = {budget, other, silent};

    // A word match is strong: the passages that hold it, best first.
    auto ranked = MeetingAsk::rank("budget", all, monday);
    EXPECT_EQ(ranked.searched, 2);
    ASSERT_FALSE(ranked.picked.isEmpty());
    for (const auto& p : ranked.picked) EXPECT_EQ(p.meeting->id, budget.id);

    // "What was decided?" lifts every notes passage by 2: strong, notes first.
    ranked = MeetingAsk::rank("What was decided?", all, monday);
    ASSERT_GE(ranked.picked.size(), 2);
    EXPECT_FALSE(ranked.picked[0].segmentID);
    EXPECT_FALSE(ranked.picked[1].segmentID);

    // No search words: only the notes of the latest meetings.
    ranked = MeetingAsk::rank("what did they say?", all, monday);
    // Two and not three, because silent has no notes to offer.
    ASSERT_EQ(ranked.picked.size(), 2);
    for (const auto& p : ranked.picked) EXPECT_FALSE(p.segmentID);

    // A name in `them` boosts that meeting's passages.
    ranked = MeetingAsk::rank("what did sam want", all, monday);
    ASSERT_FALSE(ranked.picked.isEmpty());
    EXPECT_EQ(ranked.picked[0].meeting->id, budget.id);

    // A time range with nothing in it searches everything.
    ranked = MeetingAsk::rank("budget yesterday", all, monday);
    EXPECT_EQ(ranked.searched, 2);
    ranked = MeetingAsk::rank("budget on saturday", all, monday);
    EXPECT_EQ(ranked.searched, 1);
    EXPECT_TRUE(MeetingAsk::rank("budget", {silent}, monday).picked.isEmpty());
}

TEST_F(MeetingAskTest, KeptPassagesFollowEveryChangeOfTheMeeting) {
    Meeting m = meeting("Launch", monday.addDays(-1), {"we talked about the budget"});
    m.summary = "It went well.";
    // Only a weak match (the latest notes) when no passage holds the word.
    const auto found = [&](const Meeting& x) {
        const auto ranked = MeetingAsk::rank("invoice", {x}, monday);
        // Leaving off the first letter lets the case-sensitive search match both "Invoice" and
        // "invoice".
        return std::any_of(ranked.picked.begin(), ranked.picked.end(),
                           [](const auto& p) { return p.text().contains("nvoice"); });
    };
    // This first ranking also gets the passages of m kept, so the changes below are tried against
    // passages already made for the same meeting.
    ASSERT_FALSE(MeetingAsk::rank("budget", {m}, monday).picked.isEmpty());
    EXPECT_FALSE(found(m));

    // The same meeting, its words changed in every place a passage is made from.
    const std::pair<const char*, std::function<void(Meeting&)>> changes[] = {
        {"line", [](Meeting& x) { x.segments[0].text = "the invoice went out"; }},
        {"added line",
         [](Meeting& x) {
             x.segments << Segment{Uuid::make(), "Them", 20, "send the invoice"};
         }},
        {"summary", [](Meeting& x) { x.summary = "The invoice is late."; }},
        {"title", [](Meeting& x) { x.title = "Invoice review"; }},
        {"actions", [](Meeting& x) { x.actions = {"Pay the invoice"}; }},
    };
    for (const auto& [name, change] : changes) {
        // The copy has the same id as m, so an id alone cannot tell whether kept passages still
        // fit; the contents have to be compared as well.
        Meeting changed = m;
        change(changed);
        const auto ranked = MeetingAsk::rank("invoice", {changed}, monday);
        ASSERT_FALSE(ranked.picked.isEmpty()) << name;
        EXPECT_TRUE(ranked.picked[0].text().contains("nvoice")) << name;
        // The passage has to point to the meeting as it was passed in this time, not to the one an
        // earlier ranking saw.
        EXPECT_EQ(*ranked.picked[0].meeting, changed) << name;
        // And back: nothing of the change is left behind.
        EXPECT_FALSE(found(m)) << name;
    }

    // The names of the people change the speaker shown in the passages.
    Meeting named = m;
    // A line spoken by "Them" is shown under the name in them. Changing that name leaves the
    // segments untouched, yet the kept text must be made again.
    named.segments[0].speaker = "Them";
    named.them = "Priya";
    EXPECT_TRUE(MeetingAsk::rank("budget", {named}, monday).picked[0].text().startsWith("Priya: "));
    named.them = "Sam";
    EXPECT_TRUE(MeetingAsk::rank("budget", {named}, monday).picked[0].text().startsWith("Sam: "));
}

TEST_F(MeetingAskTest, ScoresAreTheSameWhetherPassagesWereKeptOrNot) {
    Meeting a = meeting("Budget", monday.addDays(-2), {"the budget for the launch", "budget budget again"});
    a.summary = "Budget talk.";
    Meeting b = meeting("Launch", monday.addDays(-9), {"launch on friday", "the budget is fine"});
    const QList<Meeting> all = {a, b, a};  // a meeting twice counts its passages twice
    const auto fresh = [&] {
        // Keeping the passages of no meeting empties the store, so this ranking has to make them
        // all again.
        MeetingAsk::keepOnly({});
        return MeetingAsk::rank("budget launch", all, monday);
    };
    const auto first = fresh();
    const auto again = MeetingAsk::rank("budget launch", all, monday);
    ASSERT_EQ(first.picked.size(), again.picked.size());
    // The repeated meeting is counted once here, although its passages enter the scoring twice.
    EXPECT_EQ(first.searched, 2);
    for (qsizetype i = 0; i < first.picked.size(); ++i) {
        EXPECT_EQ(first.picked[i].text(), again.picked[i].text());
        // Scores are compared exactly, not within a tolerance, so kept passages must lead to the
        // very same arithmetic as new ones.
        EXPECT_EQ(first.picked[i].score, again.picked[i].score);
    }
}

// A name the question mentions is looked for anywhere in a passage's text, inside longer words too, in
// any meeting of the pool: +0.5 for each passage that holds it.
TEST_F(MeetingAskTest, ANameCountsWhereverAPassageHoldsIt) {
    Meeting listed = meeting("Listed", monday, {"sam said hello"});
    listed.them = "Sam Lee";
    const Meeting samples = meeting("Samples", monday, {"the samples arrived"});
    const Meeting digits = meeting("Digits", monday, {"see xsam1 for it"});
    const Meeting capitals = meeting("Capitals", monday, {"SAMUEL agreed"});
    const Meeting apart = meeting("Apart", monday, {"s-am here"});
    const auto ranked = MeetingAsk::rank("what did sam say", {listed, samples, digits, capitals, apart}, monday);
    QHash<QString, double> scores;
    // Each meeting has one line and no notes, so it has a single passage and its title is enough
    // as a key.
    for (const auto& p : ranked.picked) scores[p.meeting->title] = p.score;
    EXPECT_EQ(scores.keys().size(), 4);
    EXPECT_FALSE(scores.contains("Apart"));
    // Listed has Sam among its people and the whole word in its line, while Samples holds the
    // letters just inside a longer word.
    EXPECT_GT(scores["Listed"], scores["Samples"]);
    EXPECT_DOUBLE_EQ(scores["Samples"], scores["Digits"]);
    EXPECT_DOUBLE_EQ(scores["Samples"], scores["Capitals"]);
    EXPECT_NEAR(scores["Samples"], 0.5 + 0.3, 1e-9);
}

TEST_F(MeetingAskTest, PeopleOnlyFromTheListedNames) {
    Meeting m = meeting("t", monday);
    m.them = "Sam Lee, Priya and Al";
    // The names are split at commas and "and", and come back in lower case. "priya2" still counts
    // as a mention of Priya, but Al is left out although it is both listed and asked about. Of
    // "Sam Lee" just the part the question uses is returned.
    EXPECT_EQ(MeetingAsk::people("Did Sam and Al talk to priya2?", {m}), (QSet<QString>{"sam", "priya"}));
    // Lee is in the question, but this meeting lists no people, so there is no name to match.
    EXPECT_TRUE(MeetingAsk::people("what did Lee", {meeting("x", monday)}).isEmpty());
}

}  // namespace
