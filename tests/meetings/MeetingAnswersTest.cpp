// Answers to questions about the meetings against the scripted on-device model: the prompt, the sources
// cited back, and the messages that stand in for an answer.
#include <gtest/gtest.h>

#include <QTimeZone>
#include <cstdlib>
#include <ctime>

#include "core/Uuid.h"
#include "text/Characters.h"
#include "meetings/MeetingAnswers.h"
#include "support/ModelPassTest.h"

namespace {

// Gives each test three finished meetings, on 11, 12 and 13 December at the time of now. Each has
// a summary and one line, so it yields two passages, notes and transcript, and the three together
// yield six.
class MeetingAnswersTest : public ModelPassTest {
protected:
    void SetUp() override {
        ModelPassTest::SetUp();
        ::setenv("TZ", "UTC", 1);
        ::tzset();
        device.setAvailable(true);
        for (int i = 0; i < 3; ++i) {
            Meeting m;
            m.id = Uuid::make();
            m.title = QStringLiteral("Budget %1").arg(i);
            m.start = now.addDays(-3 + i);
            m.status = "done";
            m.summary = QStringLiteral("The budget was approved, part %1.").arg(i);
            // The line starts 65 seconds in, which the prompt shows as 1:05.
            m.segments = {Segment{Uuid::make(), "You", 65, QStringLiteral("the budget is fine %1").arg(i)}};
            // One meeting alone has a name in them, so "with Ana" must appear in the headings of
            // its two passages and in no others.
            if (i == 1) m.them = "Ana";
            meetings << m;
        }
    }
    // Scripts one reply of the model. The sources are the numbers the prompt gives its passages,
    // starting at 1, and may be wrong on purpose.
    void answer(const char* text, const std::vector<int>& sources) {
        device.script({ScriptedOnDeviceModel::Step::answer({{"answer", text}, {"sources", sources}})});
    }
    const QDateTime now = QDateTime(QDate(2026, 12, 14), QTime(14, 54, 18), QTimeZone::utc());
    QList<Meeting> meetings;
};

TEST_F(MeetingAnswersTest, ThePromptNumbersTheSourcesInMeetingOrderAndCitationsComeBackOnce) {
    // The second 2 is a repeat and 9 is beyond the six passages, so both are dropped. What is left
    // is 2 and then 1: the transcript line of Budget 0 first, its notes second.
    answer("Ana agreed the budget.", {2, 2, 9, 1});
    const AskResult result = MeetingAsk::ask("  budget?\n", meetings, std::nullopt, now);
    EXPECT_EQ(result.question, "budget?");
    EXPECT_EQ(result.answer, "Ana agreed the budget.");
    EXPECT_EQ(result.searched, 3);
    ASSERT_EQ(result.sources.size(), 2);

    // Every passage is sent, numbered by meeting and then by place: each meeting's notes, then its line.
    ASSERT_EQ(device.requests().size(), 1);
    const OnDeviceRequest request = device.requests()[0];
    EXPECT_EQ(request.instructions, MeetingAsk::instructions());
    EXPECT_EQ(Characters::count(request.instructions), 586);
    EXPECT_EQ(request.temperature, 0.1);
    EXPECT_EQ(request.maxTokens, 400);
    EXPECT_EQ(request.prompt.toStdString(),
              "Today is Mon 14 Dec 2026, 2:54 pm.\n\nSources:\n"
              "[1] \"Budget 0\" · Fri 11 Dec 2026, 2:54 pm · meeting notes\n"
              "Notes for \"Budget 0\"\nSummary: The budget was approved, part 0.\n\n"
              "[2] \"Budget 0\" · Fri 11 Dec 2026, 2:54 pm · transcript at 1:05\nYou: the budget is fine 0\n\n"
              "[3] \"Budget 1\" · Sat 12 Dec 2026, 2:54 pm · with Ana · meeting notes\n"
              "Notes for \"Budget 1\"\nSummary: The budget was approved, part 1.\n\n"
              "[4] \"Budget 1\" · Sat 12 Dec 2026, 2:54 pm · with Ana · transcript at 1:05\n"
              "You: the budget is fine 1\n\n"
              "[5] \"Budget 2\" · Sun 13 Dec 2026, 2:54 pm · meeting notes\n"
              "Notes for \"Budget 2\"\nSummary: The budget was approved, part 2.\n\n"
              "[6] \"Budget 2\" · Sun 13 Dec 2026, 2:54 pm · transcript at 1:05\nYou: the budget is fine 2\n\n"
              "Question: budget?\n(Refer to other people by their name, or as they/them. Never he, she, him or her.)");
    // The sources keep the model's order, each number once; a notes source quotes what it is.
    EXPECT_EQ(result.sources[0].meetingID, meetings[0].id);
    EXPECT_EQ(result.sources[0].segmentID, meetings[0].segments[0].id);
    EXPECT_EQ(result.sources[0].quote, "You: the budget is fine 0");
    EXPECT_EQ(result.sources[0].at, 65);
    EXPECT_EQ(result.sources[1].segmentID, std::nullopt);
    EXPECT_EQ(result.sources[1].quote, "Summary, decisions and actions");
    // The count is each passage's text plus 80. Notes are 62 characters and a line is 25, so a
    // meeting comes to 62 + 25 + 160 = 247, and three of them to 741.
    EXPECT_EQ(TestHome::logLinesStarting("ask: "), QStringList{"ask: 3 meetings, 6 passages, 6 sent (741 chars)"});
}

// Passages of the given lengths in characters, in picked order.
QList<MeetingAsk::Passage> ofLengths(const QList<int>& lengths) {
    // Each passage repeats a letter of its own, so passages of equal length can still be told
    // apart by their text. The letters start over after 26, so a longer list could hold equal
    // texts.
    QList<MeetingAsk::Passage> out;
    for (int i = 0; i < lengths.size(); ++i)
        out << MeetingAsk::Passage::ofText(QString(lengths[i], QChar(u'a' + i % 26)));
    return out;
}

// A passage costs its length plus 80, and one that would take the total over the budget is passed
// over while the search goes on. With 4200: 3000 makes 3080, 2000 and 1200 would overshoot, and
// 500 brings it to 3660. The first passage goes whatever its length, so there is something to
// send; if it is over the budget it adds nothing to the total but still takes one of the fourteen
// places.
TEST(MeetingAnswerBudget, PassagesGoInPickedOrderWhileTheyFit) {
    struct Case {
        const char* name;
        QList<int> lengths;
        int budget;
        QList<int> sent;  // places in the picked list
        int total;
    };
    const Case cases[] = {
        {"all fit, 80 counted for each", {100, 200}, 4200, {0, 1}, 460},
        {"exactly the budget", {4040, 0}, 4200, {0, 1}, 4200},
        {"one character over is skipped", {4040, 1}, 4200, {0}, 4120},
        {"a first passage over the budget goes and counts nothing", {5000, 4000, 5000, 10}, 4200, {0, 1, 3}, 4170},
        {"skip and go on: a later, shorter passage still goes", {3000, 2000, 1200, 500}, 4200, {0, 3}, 3660},
        {"a local engine's budget", {4000, 4000, 4000, 4000}, 14000, {0, 1, 2}, 12240},
        {"fourteen at most", QList<int>(20, 10), 14000, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}, 14 * 90},
        {"fourteen counting an over-budget first",
         QList<int>{9000} + QList<int>(20, 10),
         4200,
         {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13},
         13 * 90},
        {"nothing picked", {}, 4200, {}, 0},
    };
    for (const Case& c : cases) {
        const QList<MeetingAsk::Passage> picked = ofLengths(c.lengths);
        const MeetingAsk::Chosen chosen = MeetingAsk::choose(picked, c.budget);
        // Finds the places in the picked list again by comparing texts, which works because
        // ofLengths makes them all different.
        QList<int> sent;
        for (const MeetingAsk::Passage& p : chosen.passages)
            for (int i = 0; i < picked.size(); ++i)
                if (picked[i].text() == p.text()) sent << i;
        EXPECT_EQ(sent, c.sent) << c.name;
        EXPECT_EQ(chosen.total, c.total) << c.name;
    }
}

TEST_F(MeetingAnswersTest, TheBudgetIsTheOnDeviceModelsUnlessALocalEngineAnswers) {
    EXPECT_EQ(MeetingAsk::budget(), 4200);  // no local engine known
    useOllama();
    EXPECT_EQ(MeetingAsk::budget(), 14000);
    qputenv("PARLUNE_ENGINE", "apple");  // the on-device model chosen, a local engine there all the same
    EXPECT_EQ(MeetingAsk::budget(), 4200);
}

// Ten windows of 1,211 characters match: the on-device model is sent three of them, a local engine all ten.
TEST_F(MeetingAnswersTest, ThePromptCarriesOnlyThePassagesTheBudgetLets) {
    Meeting m = meetings[0];
    // Without a summary there is no notes passage, which would otherwise join the count.
    m.summary.clear();
    m.segments.clear();
    for (int i = 0; i < 30; ++i) {
        const QString word = i < 10 ? QStringLiteral("budget") : QStringLiteral("others");
        const QString number = QString::number(i).rightJustified(2, QLatin1Char('0'));
        m.segments << Segment{Uuid::make(), "You", i * 60.0, (word + " line " + number + " ").repeated(40)};
    }
    answer("Fine.", {1});
    MeetingAsk::ask("budget", {m}, std::nullopt, now);
    ASSERT_EQ(device.requests().size(), 1);
    EXPECT_EQ(device.requests()[0].prompt.count(" · transcript at "), 3);
    EXPECT_TRUE(device.requests()[0].prompt.contains("transcript at 2:00\nYou: budget line 02"));
    EXPECT_FALSE(device.requests()[0].prompt.contains("transcript at 3:00"));
    EXPECT_EQ(TestHome::logLinesStarting("ask: "), QStringList{"ask: 1 meetings, 10 passages, 3 sent (3873 chars)"});

    useOllama();
    ollama.replies({QString::fromStdString(nlohmann::json({{"answer", "Fine."}, {"sources", {1}}}).dump())});
    MeetingAsk::ask("budget", {m}, std::nullopt, now);
    ASSERT_EQ(userMessages().size(), 1);
    EXPECT_EQ(userMessages()[0].count(" · transcript at "), 10);
    // The log now holds a line from each of the two questions, and the last belongs to the local
    // engine.
    EXPECT_EQ(TestHome::logLinesStarting("ask: ").last(), "ask: 1 meetings, 10 passages, 10 sent (12910 chars)");
}

// An answer saying that the meetings don't mention something loses its sources, even though the
// model cited one. The phrase is found anywhere in the text and in any case. The wording changes
// just for a question about a single meeting, where "your meetings" would be wrong; without a
// scope the text stays as the model wrote it.
TEST_F(MeetingAnswersTest, AScopedDontMentionAnswerIsRewrittenWithoutSources) {
    answer("Your meetings don't mention that.", {1});
    AskResult result = MeetingAsk::ask("budget", meetings, meetings[1].id, now);
    EXPECT_EQ(result.answer, "This meeting doesn't mention that.");
    EXPECT_TRUE(result.sources.isEmpty());
    EXPECT_EQ(result.searched, 1);
    answer("First. Your meetings DON'T MENTION the rest.", {1});
    result = MeetingAsk::ask("budget", meetings, std::nullopt, now);
    EXPECT_EQ(result.answer, "First. Your meetings DON'T MENTION the rest.");
    EXPECT_TRUE(result.sources.isEmpty());
}

// The first two messages come before the model is asked, which the empty request list confirms. A
// scope that matches no meeting gets the same message as having no meetings at all, while a
// meeting with neither lines nor notes gets the one about transcripts.
TEST_F(MeetingAnswersTest, MessagesInPlaceOfAnAnswer) {
    EXPECT_EQ(MeetingAsk::ask("budget", meetings, Uuid::make(), now).answer,
              "No meetings yet. Record one or import a recording first.");
    Meeting empty = meetings[0];
    empty.segments.clear();
    empty.summary.clear();
    EXPECT_EQ(MeetingAsk::ask("budget", {empty}, std::nullopt, now).answer,
              "No meetings with a transcript in that time.");
    EXPECT_TRUE(device.requests().isEmpty());

    device.setAvailable(false);
    const AskResult result = MeetingAsk::ask("budget", meetings, std::nullopt, now);
    EXPECT_EQ(result.answer, "Couldn't answer just now. Try again, or ask it a simpler way.");
    // The search itself does not need the model, so the number of meetings searched is still
    // reported when the answer fails.
    EXPECT_EQ(result.searched, 3);
    EXPECT_TRUE(result.sources.isEmpty());
}

}  // namespace
