/*
 * Drives the card that answers questions about meetings, with a scripted answerer in place of a
 * language model. A test fills the store, builds the box, asks through the field, the button or a
 * chip, and then calls the held callback to deliver the answer. Between those two steps the box is
 * busy, which lets the tests look at the waiting state for as long as they like. What the user
 * sees is checked through the texts and visibility of the child labels and buttons.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimeZone>
#include <cstdlib>
#include <ctime>

#include "core/Uuid.h"
#include "meetings/MeetingStore.h"
#include "meetings/ui/AskMeetingsBox.h"
#include "support/TestHome.h"

namespace {

// A finished meeting with one line of speech. That one segment is what makes it a meeting that can
// be asked about. The fixed date gives the "3 Mar" in the source labels.
Meeting transcribed(const QString& title) {
    Meeting m;
    m.id = Uuid::make();
    m.title = title;
    m.start = QDateTime(QDate(2026, 3, 3), QTime(9, 0), QTimeZone::utc());
    m.status = "done";
    m.segments = {Segment{Uuid::make(), "You", 1, "hello"}};
    return m;
}

// Holds the store and what the last question carried. An asker from held() writes into these
// fields, so it must not be used after the fixture is gone.
class AskMeetingsBoxTest : public HomeTest {
protected:
    // Fixes the time zone, so that dates and times shown in local time come out the same on
    // whatever machine runs the tests.
    void SetUp() override {
        HomeTest::SetUp();
        ::setenv("TZ", "UTC", 1);
        ::tzset();
    }
    // An answerer that holds each question until the test gives the answer.
    AskMeetingsBox::Asker held() {
        // Notes what it was given and returns without answering. The box stays busy until the test
        // calls `pending`.
        return [this](const QString& q, const QList<Meeting>& m, const std::optional<QUuid>& scope,
                      std::function<void(AskResult)> done) {
            asked << q;
            meetingsGiven = int(m.size());
            scopeGiven = scope;
            pending = std::move(done);
        };
    }
    // Judges by the first label with this exact text, and a missing label counts as not visible.
    // isVisibleTo() asks whether the label would show if the box did, so the box itself need not
    // be on screen.
    bool visible(const QString& text, QWidget& box) {
        for (QLabel* l : box.findChildren<QLabel*>())
            if (l->text() == text) return l->isVisibleTo(&box);
        return false;
    }
    // Finds hidden buttons too, which lets a test check that a chip is hidden. Null when no button
    // has the text.
    QPushButton* button(const QString& text, QWidget& box) {
        for (QPushButton* b : box.findChildren<QPushButton*>())
            if (b->text() == text) return b;
        return nullptr;
    }

    MeetingStore store;
    QStringList asked;
    // -1 means that no question has arrived yet, which 0 meetings could not tell.
    int meetingsGiven = -1;
    std::optional<QUuid> scopeGiven;
    std::function<void(AskResult)> pending;
};

TEST_F(AskMeetingsBoxTest, NothingToAskUntilAMeetingHasATranscript) {
    AskMeetingsBox box(store, std::nullopt, {}, {}, nullptr, held());
    box.show();
    EXPECT_TRUE(visible("Once you have a meeting with a transcript, ask it anything here.", box));
    EXPECT_FALSE(box.field()->isEnabled());
    EXPECT_FALSE(box.askButton()->isEnabled());
    EXPECT_FALSE(button("Who's waiting on me?", box)->isVisibleTo(&box));

    store.add(transcribed("Weekly sync"));  // the card follows the store without being rebuilt
    EXPECT_FALSE(visible("Once you have a meeting with a transcript, ask it anything here.", box));
    EXPECT_TRUE(box.field()->isEnabled());
    EXPECT_TRUE(button("Who's waiting on me?", box)->isVisibleTo(&box));
    EXPECT_FALSE(box.askButton()->isEnabled());  // an empty question
    // Blanks and tabs count as an empty question, so the button stays off although the field has
    // text.
    box.field()->setText(" \t ");
    EXPECT_FALSE(box.askButton()->isEnabled());
}

TEST_F(AskMeetingsBoxTest, AScopedCardWithoutATranscriptSaysSo) {
    Meeting m = transcribed("Empty");
    // The meeting is in the store but has no segments, so the card must judge by the transcript
    // and not by the meeting being there.
    m.segments.clear();
    store.add(m);
    AskMeetingsBox box(store, m.id, {}, {}, nullptr, held());
    box.show();
    EXPECT_TRUE(visible("This meeting has no transcript yet.", box));
    EXPECT_FALSE(box.field()->isEnabled());
    EXPECT_FALSE(button("What did they want?", box)->isVisibleTo(&box));
}

// Walks through a whole round: a chip asks, the box waits, the answer arrives with two sources,
// one source is opened, the answer is copied and the box is cleared for the next question.
TEST_F(AskMeetingsBoxTest, AChipAsksAtOnceAndTheAnswerShowsWithItsSources) {
    const Meeting m = transcribed("Weekly sync");
    store.add(m);
    // The outer optional tells whether the callback ran at all, the inner one whether it was given
    // a line of the transcript.
    std::optional<std::pair<QUuid, std::optional<QUuid>>> opened;
    AskMeetingsBox box(
        store, std::nullopt,
        [&](const QUuid& id, const std::optional<QUuid>& seg) {
            opened = {id, seg};
        },
        {}, nullptr, held());
    box.show();
    button("Who's waiting on me?", box)->click();
    EXPECT_EQ(box.field()->text(), "Who's waiting on me?");
    EXPECT_EQ(asked, QStringList{"Who's waiting on me?"});
    EXPECT_EQ(meetingsGiven, 1);
    EXPECT_TRUE(box.busy());
    EXPECT_TRUE(visible("Reading your meetings…", box));
    EXPECT_FALSE(button("Who's waiting on me?", box)->isVisibleTo(&box));
    box.go();  // a second question while one is answered cannot start
    EXPECT_EQ(asked.size(), 1);

    // This source names a segment, so its label carries a time: 724 seconds is 12 times 60 plus 4,
    // shown as 12:04.
    const AskSource moment{Uuid::make(), m.id, m.segments[0].id, "Weekly sync", m.start, 724, "You: hello"};
    const AskSource notes{
        Uuid::make(), m.id, std::nullopt, "Weekly sync", m.start, 0, "Summary, decisions and actions"};
    // The last value is the number of meetings searched. With 1 the card must say "1 meeting",
    // without the plural.
    pending(AskResult{"Who's waiting on me?", "Sam is.", {moment, notes}, 1});
    EXPECT_FALSE(box.busy());
    EXPECT_TRUE(visible("Sam is.", box));
    EXPECT_TRUE(visible("FROM", box));
    EXPECT_TRUE(visible("Looked through 1 meeting", box));
    QList<QPushButton*> sources;
    for (QPushButton* b : box.findChildren<QPushButton*>("source")) sources << b;
    ASSERT_EQ(sources.size(), 2);
    // The start of the text is compared, which leaves room for whatever the button shows after the
    // label.
    EXPECT_TRUE(sources[0]->text().startsWith("Weekly sync · 3 Mar · 12:04"));
    EXPECT_EQ(sources[0]->toolTip(), "Open the meeting at this moment");
    EXPECT_TRUE(sources[1]->text().startsWith("Weekly sync · 3 Mar · notes"));
    EXPECT_EQ(sources[1]->toolTip(), "Open the meeting notes");
    // The click must pass on both the meeting and the segment, so that the page can open at that
    // line.
    sources[0]->click();
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->first, m.id);
    EXPECT_EQ(opened->second, m.segments[0].id);

    button("Copy answer", box)->click();
    EXPECT_EQ(QApplication::clipboard()->text(), "Sam is.");

    button("Ask another", box)->click();
    EXPECT_TRUE(box.field()->text().isEmpty());
    // Clearing drops the stored result as well as the text in the field, and the chips come back.
    EXPECT_FALSE(box.result());
    EXPECT_TRUE(button("Who's waiting on me?", box)->isVisibleTo(&box));
}

// The trimming applies to what is sent and not to the field, so the user's typing is left alone.
TEST_F(AskMeetingsBoxTest, TheQuestionGoesTrimmedAndTheFieldKeepsItsSpaces) {
    store.add(transcribed("Weekly sync"));
    AskMeetingsBox box(store, std::nullopt, {}, {}, nullptr, held());
    box.show();
    box.field()->setText("  what was decided?  ");
    box.askButton()->click();
    EXPECT_EQ(asked, QStringList{"what was decided?"});
    EXPECT_EQ(box.field()->text(), "  what was decided?  ");
    // No sources and a count of 0: the "FROM" heading stays away and the count takes the plural.
    pending(AskResult{"what was decided?", "Nothing.", {}, 0});
    EXPECT_TRUE(visible("Looked through 0 meetings", box));
    EXPECT_FALSE(visible("FROM", box));
}

// What the model answers is text, whatever it starts with: a tag is shown, not drawn.
TEST_F(AskMeetingsBoxTest, AnAnswerThatStartsWithATagIsShownAsItIs) {
    store.add(transcribed("Weekly sync"));
    AskMeetingsBox box(store, std::nullopt, {}, {}, nullptr, held());
    box.show();
    box.field()->setText("<i>who</i> agreed?");
    box.askButton()->click();
    pending(AskResult{"<i>who</i> agreed?", "<b>Ana</b> agreed the <u>budget</u>.", {}, 1});
    const QList<QLabel*> answer = box.findChildren<QLabel*>("answer");
    ASSERT_EQ(answer.size(), 1);
    // With Qt's automatic format a label would take such a text for rich text and hide the tags.
    // Plain text has to be set explicitly.
    EXPECT_EQ(answer[0]->textFormat(), Qt::PlainText);
    EXPECT_TRUE(visible("<b>Ana</b> agreed the <u>budget</u>.", box));
    // The question is shown in a label of its own and needs the same treatment as the answer.
    for (QLabel* l : box.findChildren<QLabel*>()) {
        if (l->text() == "<i>who</i> agreed?") {
            EXPECT_EQ(l->textFormat(), Qt::PlainText);
        }
    }
}

TEST_F(AskMeetingsBoxTest, SourceLabelsAndAPreset) {
    // 3725 seconds is 1 hour, 2 minutes and 5 seconds, so the label has to read 1:02:05.
    const AskSource at{Uuid::make(),
                       Uuid::make(),
                       Uuid::make(),
                       "Weekly sync",
                       QDateTime(QDate(2026, 3, 3), QTime(9, 0), QTimeZone::utc()),
                       3725,
                       "x"};
    AskSource notes = at;
    // Without a segment the source stands for the meeting's notes, and the time is no longer
    // shown.
    notes.segmentID.reset();
    EXPECT_EQ(AskMeetingsBox::sourceLabel(at, true), "At 1:02:05");
    EXPECT_EQ(AskMeetingsBox::sourceLabel(notes, true), "The notes");
    EXPECT_EQ(AskMeetingsBox::sourceLabel(notes, false), "Weekly sync · 3 Mar · notes");

    const Meeting m = transcribed("One");
    store.add(m);
    // A result passed to the constructor is shown at once, without a question to the asker. The
    // card is limited to one meeting, so its source label leaves out the title and date.
    AskMeetingsBox box(store, m.id, {}, AskResult{"q", "Preset answer.", {at}, 12}, nullptr, held());
    box.show();
    EXPECT_TRUE(visible("Preset answer.", box));
    EXPECT_EQ(box.findChildren<QLabel*>("searched").size(), 0);  // a one-meeting card has no count
    ASSERT_EQ(box.findChildren<QPushButton*>("source").size(), 1);
    EXPECT_TRUE(box.findChildren<QPushButton*>("source")[0]->text().startsWith("At 1:02:05"));
}

}  // namespace
