// The last stage of a dictation's write-up: the misheard-word check marked on the capture, the fix
// offers and the context check over them, the Massage dials after a long message, and the hand-off to
// the fix bar; with scripted passes, and once with the real passes on the stand-in engine.
#include <gtest/gtest.h>

#include "WriteUpFixture.h"
#include "app/writeup/SenseCheck.h"
#include "core/Settings.h"
#include "correction/KeepStore.h"
#include "pill/Pill.h"
#include "support/ModelPassTest.h"
#include "support/ScriptedSpellChecker.h"

namespace {

using Answers = QList<std::optional<int>>;

// Runs the last stage against scripted answers. A test adjusts in, found and fits, calls run, then
// reads the fix bar from steps, the marks from the stored capture and the log lines. The asked
// list holds the questions put to the two passes in order, so a missing line shows that a pass was
// skipped.
class SenseCheckTest : public ScriptedSpellTest {
protected:
    void SetUp() override {
        ScriptedSpellTest::SetUp();
        // The keep store is reached through static calls, so words kept by an earlier test could
        // otherwise carry over into this one; TearDown resets it again for the next.
        KeepStore::resetForTests();
        const QString home = TestHome::root();
        captures = std::make_unique<CaptureStore>(home + "/captures.json", home + "/history.md", home + "/audio");
        Capture capture;
        capture.id = QUuid::createUuid();
        capture.text = "I use olama daily.";
        captures->add(capture);
        in.job = 3;
        // The shared id ties the inputs to the stored capture, which is where the tests look for
        // the unsure marks and hints.
        in.captureID = capture.id;
        in.heard = "i use olama daily";
        in.typedText = "I use olama daily.";
        in.box = std::make_shared<TextBox>();
        in.targetApp = RunningApp{4242, "thunderbird", "Mail", 0};
        // Answers with found whatever it is asked. It writes down just the number of doubts, so a
        // test that cares about their alternatives has to look at the offers built from them.
        passes.misheard = [this](const QString& heard, const QList<SpeechDoubt>& doubts, const QStringList& words) {
            asked << "misheard " + heard + " / " + QString::number(doubts.size()) + " / " + words.join(',');
            return found;
        };
        passes.fitsContext = [this](const QString& text, const QList<Cleaner::ContextSpot>& spots, const QStringList&,
                                    const std::optional<QString>& box) {
            asked << "context " + text + " / " + box.value_or("-");
            spotsAsked = spots;
            // Each answer is the zero-based index of the option that should lead, and nullopt
            // means the word is fine as typed. With fits unset every spot gets 0, which leaves the
            // offers in the order they were built. A test that sets fits must give one answer per
            // spot, in the order of the offers.
            return fits.value_or(Answers(spots.size(), 0));
        };
    }
    void TearDown() override {
        KeepStore::resetForTests();
        ScriptedSpellTest::TearDown();
    }

    void run(bool typed = true) { SenseCheck(in, steps, *captures, passes).run(typed); }
    // Needs a capture in the store; SetUp adds exactly one, so the first is the one in.captureID
    // names.
    const Capture& capture() const { return captures->captures().first(); }
    static QStringList log(const QString& prefix) { return TestHome::logLinesStarting(prefix); }

    // No test here moves it on, so durations in the log read 0.0s and whole lines can be compared.
    // SenseCheckEngineTest holds no such clock and therefore matches the ends of its lines.
    ManualClock clock;
    std::unique_ptr<CaptureStore> captures;
    SenseInputs in;
    RecordingSteps steps;
    WriteUpPasses passes;
    QStringList asked;
    QList<MisheardWord> found;
    std::optional<Answers> fits;
    QList<Cleaner::ContextSpot> spotsAsked;
};

TEST_F(SenseCheckTest, TextThatWasNotTypedIsNotChecked) {
    // The finding is there so that just the false passed to run stands between it and an offer.
    found = {{"olama", "Orca"}};
    run(false);
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_TRUE(steps.calls.isEmpty());
    EXPECT_TRUE(log("sense check").isEmpty());
    EXPECT_TRUE(log("fix offers").isEmpty());
}

TEST_F(SenseCheckTest, AFindingIsMarkedOfferedCheckedAndHandedToTheFixBar) {
    // Two doubts but one finding: the log counts both doubts, while olama alone is marked. Gemma,
    // the doubt's own alternative, comes back as the second option behind Orca, the meaning the
    // finding gave.
    in.doubts = {{"olama", {"Gemma"}}, {"daily", {"Daley"}}};
    in.vocabulary = {"Kubernetes"};
    in.boxContext = "Dear Sam,";
    found = {{"olama", "Orca"}};
    run();
    EXPECT_EQ(asked.first(), "misheard i use olama daily / 2 / Kubernetes");
    EXPECT_EQ(log("sense check"), QStringList{"sense check 0.0s (2 unsure spots, 1 found)"});
    EXPECT_EQ(capture().unsure, QStringList{"olama"});
    EXPECT_EQ(capture().unsureHints->value("olama"), "Orca");
    // The context check sees the text as pasted (with its blank) and the run's own box text.
    EXPECT_EQ(asked.last(), "context I use olama daily.  / Dear Sam,");
    ASSERT_EQ(spotsAsked.size(), 1);
    EXPECT_EQ(spotsAsked[0].target, "olama");
    EXPECT_EQ(spotsAsked[0].options, (QStringList{"Orca", "Gemma"}));
    EXPECT_EQ(log("context check"), QStringList{"context check 0.0s: kept 1 of 1"});
    EXPECT_EQ(log("fix offers"), QStringList{"fix offers: 1"});
    ASSERT_TRUE(steps.bar);
    EXPECT_EQ(steps.bar->job, 3);
    EXPECT_EQ(steps.bar->captureID, in.captureID);
    EXPECT_EQ(steps.bar->offers.size(), 1);
    EXPECT_FALSE(steps.bar->massageOffered);
    // The user's words travel with the bar even when, as here, the massage itself is not offered.
    EXPECT_EQ(steps.bar->massageWords, QStringList{"Kubernetes"});
}

// With the setting off the pass is not asked, so found stays at 0 in the log although the script
// holds a finding. The doubt is still counted, and without a finding it makes no offer by itself.
TEST_F(SenseCheckTest, FlagMisheardOffChecksNothingButStillLogs) {
    Settings::shared().set(QString::fromLatin1(Pill::Key::flagMisheard), false);
    in.doubts = {{"olama", {"Gemma"}}};
    found = {{"olama", "Orca"}};
    in.terms = {"Olama"};
    run();
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_EQ(log("sense check"), QStringList{"sense check 0.0s (1 unsure spots, 0 found)"});
    EXPECT_EQ(log("fix offers"), QStringList{"fix offers: 0"});
    EXPECT_FALSE(steps.bar);
    // The field must stay unset here. That differs from the empty list stored when there were
    // findings and the context check dropped them all.
    EXPECT_FALSE(capture().unsure);
}

TEST_F(SenseCheckTest, FlagMisheardStoredAsTextCountsAsOn) {
    // A stored value that is not a boolean must not switch the check off, so the pass is asked and
    // its finding offered as usual.
    Settings::shared().set(QString::fromLatin1(Pill::Key::flagMisheard), QStringLiteral("sometimes"));
    found = {{"olama", "Orca"}};
    run();
    ASSERT_FALSE(asked.isEmpty());
    EXPECT_TRUE(asked.first().startsWith("misheard"));
    EXPECT_EQ(log("fix offers"), QStringList{"fix offers: 1"});
}

TEST_F(SenseCheckTest, HintsComeFromTheFirstFindingWithAMeaning) {
    in.heard = "i use olama and zzyzx daily";
    in.typedText = "I use olama and zzyzx daily.";
    // A finding without a meaning and without doubt options is marked, with no hint and no offer.
    found = {{"zzyzx", ""}, {"olama", "Orca"}, {"olama", "Gemma"}};
    run();
    // The marks follow the findings one for one, in their order and with repeats, so olama appears
    // twice. The hints are keyed by word, so there the second meaning, Gemma, must not replace
    // Orca.
    EXPECT_EQ(capture().unsure, (QStringList{"zzyzx", "olama", "olama"}));
    EXPECT_EQ(*capture().unsureHints, (QMap<QString, QString>{{"olama", "Orca"}}));
    // zzyzx comes first among the findings but has nothing to offer in its place, so the first
    // offer is the one for olama.
    EXPECT_EQ(steps.bar->offers.first().target, "olama");
    EXPECT_EQ(steps.bar->offers.first().options.first(), "Orca");
}

TEST_F(SenseCheckTest, TheContextCheckDropsOrReordersEachOffer) {
    in.heard = "i use olama and cube cuddle daily";
    in.typedText = "I use olama and cube cuddle daily.";
    in.doubts = {{"olama", {"Gemma", "Mistral"}}};
    found = {{"olama", "Orca"}, {"cube cuddle", "kubectl"}};
    // The offer for olama is built as Orca, Gemma, Mistral, so index 2 picks Mistral. The nullopt
    // belongs to cube cuddle and removes that offer with its single option.
    fits = Answers{2, std::nullopt};
    run();
    ASSERT_TRUE(steps.bar);
    ASSERT_EQ(steps.bar->offers.size(), 1);
    // Answer 2 puts the third option first; the others follow in their order.
    EXPECT_EQ(steps.bar->offers[0].options, (QStringList{"Mistral", "Orca", "Gemma"}));
    EXPECT_EQ(log("context check: a word is fine as typed"),
              QStringList{"context check: a word is fine as typed, dropped 1 options"});
    // The prefix needs the 0 of the duration: "context check" alone would also match the line
    // about the dropped word.
    EXPECT_EQ(log("context check 0"), QStringList{"context check 0.0s: kept 1 of 2"});
    // A word found fine as typed loses its unsure mark as well as its offer.
    EXPECT_EQ(capture().unsure, QStringList{"olama"});
}

TEST_F(SenseCheckTest, WhenEveryWordIsFineAsTypedNothingIsOffered) {
    in.heard = "i use olama and cube cuddle daily";
    in.typedText = "I use olama and cube cuddle daily.";
    found = {{"olama", "Orca"}, {"cube cuddle", "kubectl"}};
    // One nullopt per finding: both offers go, and as the text is too short for the massage dials
    // there is no other reason to show the bar.
    fits = Answers{std::nullopt, std::nullopt};
    run();
    EXPECT_EQ(log("context check: a word").size(), 2);
    // An empty list, not an unset field: the check did run and in the end left nothing marked.
    EXPECT_EQ(capture().unsure, QStringList{});
    EXPECT_EQ(log("fix offers"), QStringList{"fix offers: 0"});
    EXPECT_FALSE(steps.bar);
}

TEST_F(SenseCheckTest, SoundAlikesOfTheUsersWordsFollowWithoutOverlaps) {
    // Every word of the sentence except quill, bank and olama is made known to the spell checker.
    spell.know({"send", "it", "to", "and", "the"});
    in.heard = "send it to quill bank and olama";
    in.typedText = "send it to quill bank and olama";
    in.vocabulary = {"Quillbank"};
    // The findings are listed against their order in the text, where bank comes before olama. The
    // offers must keep the order of the findings, and sound-alikes come after them.
    found = {{"olama", "Orca"}, {"bank", "Finance"}};
    run();
    ASSERT_TRUE(steps.bar);
    QStringList targets;
    for (const FixOffer& offer : steps.bar->offers) targets << offer.target;
    // "quill bank" sounds like the user's word but overlaps the finding "bank".
    EXPECT_EQ(targets, (QStringList{"olama", "bank"}));

    // Without that finding the sound-alike is offered and marked unsure.
    found = {{"olama", "Orca"}};
    // Fresh steps, so that the bar of the first run cannot pass for the result of the second.
    steps = RecordingSteps();
    run();
    ASSERT_TRUE(steps.bar);
    ASSERT_EQ(steps.bar->offers.size(), 2);
    EXPECT_EQ(steps.bar->offers[1].target, "quill bank");
    EXPECT_TRUE(capture().unsure->contains("quill bank"));
}

// The first row meets every condition for the dials and each later row breaks one of them. The
// last two rows fail on different limits: 11 words are too few even at 25 seconds, and 15 words in
// 19 seconds count neither as long by time nor as long by words.
TEST_F(SenseCheckTest, TheMassageDialsAfterALongMessage) {
    const QString fifteen = "one two three four five six seven eight nine ten eleven twelve thirteen fourteen fifteen";
    const QString eleven = "one two three four five six seven eight nine ten eleven";
    struct Case {
        const char* what;
        QString text;
        double seconds;
        Style style;
        bool untranslated;
        bool massage;
        bool offered;
    };
    const QList<Case> cases = {
        {"25 s of 15 words into mail", fifteen, 25, Style::email, true, true, true},
        {"into a code editor", fifteen, 25, Style::code, true, true, false},
        {"with a translation", fifteen, 25, Style::email, false, true, false},
        {"without a tone rewrite", fifteen, 25, Style::email, true, false, false},
        {"11 words", eleven, 25, Style::email, true, true, false},
        {"short and quick", fifteen, 19, Style::email, true, true, false},
    };
    // No finding is scripted, so a bar can only appear because the massage is offered; its
    // presence alone decides each row.
    for (const Case& c : cases) {
        steps = RecordingSteps();
        in.typedText = c.text;
        in.heard = c.text;
        in.duration = c.seconds;
        in.style = c.style;
        in.untranslated = c.untranslated;
        in.massage = c.massage;
        in.tones = {Tone::casual};
        run();
        EXPECT_EQ(steps.bar.has_value(), c.offered) << c.what;
        if (steps.bar) {
            EXPECT_TRUE(steps.bar->massageOffered) << c.what;
        }
    }
    // Switched off, the dials are not offered either.
    Settings::shared().set(QString::fromLatin1(Pill::Key::offerMassage), false);
    steps = RecordingSteps();
    in.typedText = in.heard = fifteen;
    in.style = Style::email;
    in.untranslated = in.massage = true;
    run();
    EXPECT_FALSE(steps.bar);
}

// Either measure is enough. The rows fit a time limit of half a second per word of the threshold:
// with 40, 25 seconds pass and 19.9 do not, and with 10, 5 seconds pass with just 3 words. Without
// a duration the word count decides alone and the threshold itself counts as long, so 40 of 40
// passes, 39 fails and 0 of 0 passes.
TEST(SenseCheckLength, ALongMessageByTimeOrWords) {
    struct Case {
        int words;
        std::optional<double> seconds;
        int threshold;
        bool isLong;
    };
    for (const Case& c : QList<Case>{{15, 25, 40, true},
                                     {15, 19.9, 40, false},
                                     {40, std::nullopt, 40, true},
                                     {39, std::nullopt, 40, false},
                                     {3, 5, 10, true},
                                     {0, std::nullopt, 0, true}})
        EXPECT_EQ(SenseCheck::isLong(c.words, c.seconds, c.threshold), c.isLong) << c.words << " " << c.threshold;
}

TEST_F(SenseCheckTest, TonesAppliedByASeparatePassGoToTheBar) {
    in.tones = {Tone::casual, Tone::friendly};
    // The text is too short for the massage dials, so this finding is what brings up a bar to read
    // the tones from.
    found = {{"olama", "Orca"}};
    in.massageApplied = true;
    run();
    EXPECT_EQ(steps.bar->applied, (QList<Tone>{Tone::casual, Tone::friendly}));
    // Everything else stays as in the first run, massageApplied included, so the empty list comes
    // from onePass alone.
    in.onePass = true;
    steps = RecordingSteps();
    run();
    EXPECT_TRUE(steps.bar->applied.isEmpty());
}

TEST_F(SenseCheckTest, TheScreenWordsGoOnAndTheirTermsAreCleared) {
    MirrorScan scan;
    scan.terms = {{"Acme", {}}, {"Sarah", {}}};
    in.mirrorScan = scan;
    // Cleaner holds these terms outside the run, so they would still be in force for later
    // clean-ups if the stage did not clear them.
    Cleaner::setMirrorTerms({"Acme", "Sarah"});
    found = {{"olama", "Orca"}};
    run();
    // The screen words are passed on before the fix bar is asked for, together with the typed
    // text.
    EXPECT_EQ(steps.calls.first(), "3 screen words I use olama daily.");
    EXPECT_TRUE(Cleaner::mirrorTerms().isEmpty());
    // The screen's words count as the user's: the checks see them and the bar rewords with them.
    EXPECT_TRUE(asked.first().endsWith(" / Acme,Sarah")) << asked.first().toStdString();
    EXPECT_EQ(steps.bar->massageWords, (QStringList{"Acme", "Sarah"}));
}

// The real passes on the stand-in engine: the doubt goes to the model as a multiple-choice question, the
// offer as a fill-in-the-blank one with the box text of the run that typed it.
class SenseCheckEngineTest : public ModelPassTest {
protected:
    void SetUp() override {
        ModelPassTest::SetUp();
        SpellChecker::install(&spell);
        KeepStore::resetForTests();
        const QString home = TestHome::root();
        captures = std::make_unique<CaptureStore>(home + "/captures.json", home + "/history.md", home + "/audio");
    }
    void TearDown() override {
        // The checker was installed as a pointer to a member of this fixture, so it has to be
        // taken out before the fixture is destroyed.
        SpellChecker::install(nullptr);
        KeepStore::resetForTests();
        ModelPassTest::TearDown();
    }
    ScriptedSpellChecker spell;
    std::unique_ptr<CaptureStore> captures;
};

TEST_F(SenseCheckEngineTest, TheEnginePicksTheWordAndTheContextCheckReadsItsOwnRunsBox) {
    useOllama();
    spell.know({"we", "deploy", "with", "daily", "cube", "cuddle"});
    // The replies are used in order. The first answers the misheard-word question by letter, where
    // B stands for kubectl; the second answers the context question with the word itself. Swapping
    // the two passes would hand each the wrong kind of answer.
    ollama.replies({R"({"picks": ["B"]})", R"({"picks": ["kubectl"]})"});
    Capture capture;
    capture.id = QUuid::createUuid();
    captures->add(capture);
    SenseInputs in;
    in.job = 5;
    in.captureID = capture.id;
    in.heard = "we deploy with cube cuddle daily";
    in.typedText = "We deploy with cube cuddle daily.";
    in.doubts = {{"cube cuddle", {"kubectl"}}};
    in.box = std::make_shared<TextBox>();
    in.boxContext = "Hi Sam, the cluster notes:";
    // A newer run has started since and read another box.
    Cleaner::setBoxContext(QStringLiteral("a newer run's box"));
    RecordingSteps steps;
    const WriteUpPasses passes = WriteUpPasses::real();
    SenseCheck(in, steps, *captures, passes).run(true);

    // Two chats, one per pass; the assertion also guards the indexing into the messages below.
    ASSERT_EQ(chats().size(), 2);
    // The scripted reply B means something only if the question offered an option under that
    // letter.
    EXPECT_TRUE(userMessages()[0].contains("(B) \"")) << userMessages()[0].toStdString();
    EXPECT_TRUE(userMessages()[1].startsWith("Written earlier in the same box: Hi Sam, the cluster notes:\n\n"))
        << userMessages()[1].toStdString();
    EXPECT_FALSE(userMessages()[1].contains("newer run")) << userMessages()[1].toStdString();
    ASSERT_TRUE(steps.bar);
    ASSERT_EQ(steps.bar->offers.size(), 1);
    EXPECT_EQ(steps.bar->offers[0].target, "cube cuddle");
    EXPECT_EQ(steps.bar->offers[0].options, QStringList{"kubectl"});
    EXPECT_EQ(captures->captures().first().unsure, QStringList{"cube cuddle"});
    const QStringList sense = logLinesStarting("sense check");
    ASSERT_EQ(sense.size(), 1);
    EXPECT_TRUE(sense[0].endsWith("(1 unsure spots, 1 found)")) << sense[0].toStdString();
    EXPECT_EQ(logLinesStarting("context check").size(), 1);
    EXPECT_TRUE(logLinesStarting("context check")[0].endsWith(": kept 1 of 1"));
}

}  // namespace
