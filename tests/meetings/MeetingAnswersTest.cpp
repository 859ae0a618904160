// Answers to questions about the meetings against the scripted on-device model: the prompt, the sources
// cited back, and the messages that stand in for an answer.
#include <gtest/gtest.h>

#include <QTimeZone>
#include <cstdlib>
#include <ctime>

#include "core/Uuid.h"
#include "core/text/Characters.h"
#include "meetings/MeetingAnswers.h"
#include "support/ModelPassTest.h"

namespace {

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
            m.segments = {Segment{Uuid::make(), "You", 65, QStringLiteral("the budget is fine %1").arg(i)}};
            if (i == 1) m.them = "Ana";
            meetings << m;
        }
    }
    void answer(const char* text, const std::vector<int>& sources) {
        device.script({ScriptedOnDeviceModel::Step::answer({{"answer", text}, {"sources", sources}})});
    }
    const QDateTime now = QDateTime(QDate(2026, 12, 14), QTime(14, 54, 18), QTimeZone::utc());
    QList<Meeting> meetings;
};

TEST_F(MeetingAnswersTest, ThePromptNumbersTheSourcesInMeetingOrderAndCitationsComeBackOnce) {
    answer("Ana agreed the budget.", {2, 2, 9, 1});
    const AskResult result = MeetingAsk::ask("  budget?\n", meetings, std::nullopt, now);
    EXPECT_EQ(result.question, "budget?");
    EXPECT_EQ(result.answer, "Ana agreed the budget.");
    EXPECT_EQ(result.searched, 3);
    ASSERT_EQ(result.sources.size(), 2);

    ASSERT_EQ(device.requests().size(), 1);
    const OnDeviceRequest request = device.requests()[0];
    EXPECT_EQ(request.instructions, MeetingAsk::instructions());
    EXPECT_EQ(Characters::count(request.instructions), 586);
    EXPECT_EQ(request.temperature, 0.1);
    EXPECT_EQ(request.maxTokens, 400);
    EXPECT_TRUE(
        request.prompt.startsWith("Today is Mon 14 Dec 2026, 2:54 pm.\n\nSources:\n[1] \"Budget 0\" · Fri 11 Dec "
                                  "2026, 2:54 pm · meeting notes\nNotes for \"Budget 0\"\n"))
        << request.prompt.toStdString();
    EXPECT_TRUE(request.prompt.contains("\"Budget 1\" · Sat 12 Dec 2026, 2:54 pm · with Ana · transcript at 1:05\n"
                                        "Ana: the budget is fine 1") ||
                request.prompt.contains("\"Budget 1\" · Sat 12 Dec 2026, 2:54 pm · with Ana · meeting notes"));
    EXPECT_TRUE(request.prompt.endsWith(
        "\n\nQuestion: budget?\n(Refer to other people by their name, or as they/them. Never he, she, him or her.)"));
    // The sources keep the model's order; a notes source quotes what it is.
    const QString first = request.prompt.section("[2] ", 1).section('\n', 0, 0);
    EXPECT_TRUE(first.contains(result.sources[0].title));
    EXPECT_EQ(result.sources[1].quote.isEmpty(), false);
    EXPECT_EQ(TestHome::logLinesStarting("ask: ").size(), 1);
}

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
    EXPECT_EQ(result.searched, 3);
    EXPECT_TRUE(result.sources.isEmpty());
}

}  // namespace
