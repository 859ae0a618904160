// Spoken edits of the text just dictated, against the scripted editor.
#include "FixesFixture.h"
#include "platform/Keys.h"

namespace {

using Edit = VoiceCommand::LastEdit;

class SpokenEditsTest : public FixesTest {
protected:
    void say(const Edit& edit, std::optional<RunningApp> target) {
        bool finished = false;
        SpokenEdits spoken = edits();
        spoken.editLast(edit, target, 9, [&] { finished = true; });
        for (int i = 0; i < 400 && !finished; ++i) clock.advance(0.01);
        ASSERT_TRUE(finished);
        settle(4);
    }
    void say(const Edit& edit) { say(edit, app); }
};

TEST_F(SpokenEditsTest, ScratchThatRemovesTheLastTextAndMarksTheCapture) {
    typed("Keep this.");
    typed("Drop this one.");
    const QUuid id = holds.last().id;
    say(Edit::of(Edit::Kind::scratch));
    EXPECT_EQ(*box->text, "Keep this.  ");           // the words go; the blank typed after them stays
    EXPECT_EQ(capture(id)->text, "Drop this one.");  // still in the archive
    EXPECT_TRUE(capture(id)->mode.endsWith(" · deleted by voice"));
    EXPECT_EQ(holds.size(), 1);
    EXPECT_EQ(shown.last(), "Deleted · still in your Archive");
    EXPECT_EQ(doneJobs.last(), 9);
    EXPECT_TRUE(TestHome::logLines().contains("voice edit scratch · 14→0 chars via accessibility"));
}

TEST_F(SpokenEditsTest, TheLastSentenceGoes) {
    const struct {
        const char* text;
        const char* left;
    } cases[] = {{"Hello there. How are you?", "Hello there."}, {"First! Second? Third.", "First! Second?"}};
    for (const auto& c : cases) {
        box->text = QString();
        holds.clear();
        typed(c.text);
        say(Edit::of(Edit::Kind::lastSentence));
        EXPECT_EQ(*box->text, QString(c.left) + ' ') << c.text;
        EXPECT_EQ(shown.last(), "Last sentence deleted");
    }
    EXPECT_EQ(SpokenEdits::withoutLastSentence("Just one sentence"), QString());
}

TEST_F(SpokenEditsTest, ScratchAllCountsTheTextsItDeleted) {
    typed("One.");
    typed("Two.");
    typed("Three.");
    say(Edit::of(Edit::Kind::scratchAll));
    EXPECT_EQ(*box->text, "   ");
    EXPECT_TRUE(holds.isEmpty());
    EXPECT_EQ(shown.last(), "Deleted 3 messages · still in your Archive");
}

TEST_F(SpokenEditsTest, NothingRecentAfterTenMinutesOrInAnotherApplication) {
    typed("Old news.");
    clock.advance(601);
    say(Edit::of(Edit::Kind::scratch));
    EXPECT_EQ(shown.last(), "Nothing recent to delete");
    EXPECT_EQ(doneJobs.last(), 9);
    EXPECT_EQ(*box->text, "Old news. ");
    EXPECT_TRUE(TestHome::logLines().contains("voice edit scratch: nothing recent to change"));

    typed("Fresh.");
    say(Edit::rewrite(Tone::formal), RunningApp{77, "Mail", "Mail", 0});
    EXPECT_EQ(shown.last(), "Nothing recent to change");
    EXPECT_TRUE(holds.isEmpty());
}

TEST_F(SpokenEditsTest, AToneEditRewordsInPlaceAndARewordingThatChangesNothingIsNotFound) {
    typed("hi sam");
    const QUuid id = holds.last().id;
    reworded = "Dear Sam,";
    say(Edit::rewrite(Tone::formal));
    EXPECT_EQ(*box->text, "Dear Sam, ");
    EXPECT_EQ(capture(id)->text, "Dear Sam,");
    EXPECT_TRUE(capture(id)->mode.endsWith(" · voice edit"));
    EXPECT_TRUE(shown.contains("Making it formal"));
    EXPECT_EQ(shown.last(), "Done");

    reworded = "Dear Sam,";
    say(Edit::rewrite(Tone::formal));
    EXPECT_EQ(shown.last(), "Couldn't find what you said");
}

TEST_F(SpokenEditsTest, AnOlderTextIsNeverEditedByKeys) {
    typed("First text.");
    typed("Second text.");
    accessibility.focus.clear();  // accessibility fails: only keys or the clipboard are left
    say(Edit::of(Edit::Kind::scratchAll));
    // Keys are tried on the newest (two caret distances, each selecting its 12 characters) and never on
    // the older one, whose paste time is unknown.
    int shiftLefts = 0;
    for (const auto& chord : keys.chords)
        shiftLefts += chord.keyCode == Keys::LeftArrow && chord.flags == KeyFlag::Shift;
    EXPECT_EQ(shiftLefts, 24);
    EXPECT_TRUE(TestHome::logLines().contains("voice edit scratchAll · 11→0 chars via copied"));
    EXPECT_EQ(shown.last(), "Couldn't edit there · copied instead");
}

}  // namespace
