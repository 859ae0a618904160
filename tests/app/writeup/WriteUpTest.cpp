#include <chrono>
#include <future>

#include "app/writeup/WriteUpFixture.h"
#include "core/Settings.h"
#include "core/Uuid.h"
#include "support/WaitFor.h"

namespace {

// Long enough to be sent to a pass; a dictation as short as "git status" is not.
const QString sentence = QStringLiteral("so the meeting with the team is on at ten tomorrow morning");
// What the fake groom makes of the sentence: the deterministic clean-up supplies the capital and
// the pass adds the full stop.
const QString tidy = QStringLiteral("So the meeting with the team is on at ten tomorrow morning.");

TEST_F(WriteUpTest, ADictationIsArchivedThenDelivered) {
    said(sentence);
    run();
    // Comparing the whole list also shows that nothing else was asked of the controller, such as a
    // progress label.
    EXPECT_EQ(steps.calls, QStringList{"7 deliver " + tidy});
    ASSERT_EQ(captures->captures().size(), 1);
    const Capture& c = capture();
    EXPECT_EQ(c.app, QStringLiteral("Mail"));
    EXPECT_EQ(c.raw, sentence);
    EXPECT_EQ(c.text, tidy);
    EXPECT_EQ(c.typed, tidy);
    EXPECT_EQ(c.mode, QStringLiteral("groom"));
    EXPECT_FALSE(c.audio);
    EXPECT_FALSE(c.seconds);  // the file is no audio: its length is unknown
    EXPECT_FALSE(c.translation);
    // keepAudio is false here, so the recording must be gone once the text is archived.
    EXPECT_FALSE(recordingExists());

    const DeliveryInputs& d = *steps.delivered;
    EXPECT_EQ(d.captureID, c.id);
    EXPECT_EQ(d.written, tidy);
    EXPECT_EQ(d.style, Style::email);
    // The box gets a blank after the text so that the next dictation does not run into it, while
    // typed and written stay without one.
    EXPECT_EQ(d.box->text, tidy + ' ');
    // Set only when a separate tone pass has changed the text, to hold the words from before it.
    EXPECT_FALSE(d.box->said);
    EXPECT_EQ(d.targetApp->pid, app.pid);

    const QStringList heard = logStarting("heard ");
    ASSERT_EQ(heard.size(), 1);
    // The character count is that of the raw transcript, not of the tidied text, which is one full
    // stop longer.
    EXPECT_EQ(heard[0], QStringLiteral("heard 0.0s -> %1 chars (file, 0.00s after let go)").arg(sentence.size()));
    EXPECT_EQ(logStarting("written up in "), QStringList{"written up in 0.0s (ollama)"});
}

TEST_F(WriteUpTest, CodeGetsNoTrailingBlankAndAShortDictationNoModel) {
    app.id = QStringLiteral("code");
    // SetUp has already copied app into the inputs, so the changed id has to be copied again.
    inputs.targetApp = app;
    said(QStringLiteral("git status"));
    run();
    EXPECT_TRUE(ran.isEmpty());
    EXPECT_EQ(steps.delivered->style, Style::code);
    EXPECT_EQ(steps.delivered->box->text, steps.delivered->typedText);
    EXPECT_FALSE(steps.delivered->box->text.endsWith(' '));
}

TEST_F(WriteUpTest, AnUnfaithfulWriteUpGivesWayToTheWordsAsHeard) {
    // The answer has almost nothing in common with what was said. The text falls back to the
    // deterministic clean-up, which shows in the missing full stop that the fake pass would have
    // added.
    groomAnswer = QStringLiteral("Sure! Here is a poem about Paris and the river at night and the stars above.");
    said(sentence);
    run();
    EXPECT_EQ(capture().text, Cleaner::basic(sentence));
    EXPECT_EQ(steps.delivered->typedText, Cleaner::basic(sentence));
}

TEST_F(WriteUpTest, ModeOffSkipsTheGuardButStillTones) {
    inputs.autoMode = QStringLiteral("off");
    inputs.massage = true;
    inputs.tone = QStringLiteral("formal,polite");
    // Leaves out words of the sentence and is still accepted, as the guard on the clean-up does
    // not run in this mode.
    massageAnswer = QStringLiteral("The meeting with the team is at ten tomorrow morning.");
    said(sentence);
    run();
    // One entry: with the mode off no groom pass runs, and the tone pass starts from the
    // deterministic clean-up.
    EXPECT_EQ(ran, QStringList{"massage " + Cleaner::basic(sentence)});
    EXPECT_EQ(capture().mode, QStringLiteral("off + massage formal+polite"));
    EXPECT_EQ(capture().text, *massageAnswer);
    // The untoned words are kept beside the typed ones, since the separate pass replaced them.
    EXPECT_EQ(steps.delivered->box->said, Cleaner::basic(sentence));
    EXPECT_TRUE(steps.calls.contains("7 show Massaging · Formal + Polite"));
}

TEST_F(WriteUpTest, OnePassCarriesItsTonesWithoutASecondPass) {
    inputs.massage = true;
    inputs.tone = QStringLiteral("casual");
    oneAnswer = QStringLiteral("Meeting's at ten tomorrow morning with the team.");
    said(sentence);
    run();
    // No massage entry follows: the one pass did both jobs. The archived mode still names the tone
    // as it would after two passes, and only the log tells the two ways apart.
    EXPECT_EQ(ran, QStringList{"one pass"});
    EXPECT_EQ(steps.calls, (QStringList{"7 show Sweeping · Casual", "7 deliver " + *oneAnswer}));
    EXPECT_EQ(capture().mode, QStringLiteral("groom + massage casual"));
    // There is no text from before the tones to keep, because the sweep and the tone came back as
    // one answer.
    EXPECT_FALSE(steps.delivered->box->said);
    EXPECT_EQ(logStarting("written up in "), QStringList{"written up in 0.0s (ollama, one pass)"});
}

TEST_F(WriteUpTest, AFailedTonePassTypesTheUntonedText) {
    inputs.massage = true;
    inputs.tone = QStringLiteral("formal");
    backend.reset();  // no one pass without a local engine
    said(sentence);
    run();
    // massageAnswer is unset, so the tone pass fails after the groom has succeeded. The mode must
    // not name a tone that is not in the text.
    EXPECT_EQ(capture().mode, QStringLiteral("groom"));
    EXPECT_EQ(capture().text, tidy);
    EXPECT_FALSE(steps.delivered->box->said);
    EXPECT_EQ(logStarting("written up in "), QStringList{"written up in 0.0s (on-device)"});
}

TEST_F(WriteUpTest, TranslationIsTypedOnlyWhenAskedAndNamedInTheModeEvenWhenItFails) {
    struct Case {
        bool paste;
        std::optional<QString> translation;
        QString typed;
    };
    const QString italian = QStringLiteral("La riunione è domani alle dieci.");
    // The three rounds are a translation that is typed, one that is made but not typed, and one
    // that was to be typed but failed. In the last two the tidied original goes into the box.
    for (const Case& c : {Case{true, italian, italian}, Case{false, italian, tidy}, Case{true, std::nullopt, tidy}}) {
        TestHome::renew();
        SetUp();
        inputs.translateTo = QStringLiteral("Italian");
        inputs.pasteTranslation = c.paste;
        translation = c.translation;
        said(sentence);
        run();
        // The mode names the language in all three rounds, the failed one included; whether a
        // translation exists is told by the translation field.
        EXPECT_EQ(capture().mode, QStringLiteral("groom + Italian"));
        EXPECT_EQ(capture().text, tidy);
        EXPECT_EQ(capture().typed, c.typed);
        EXPECT_EQ(capture().translation, c.translation);
        // The language is stored only beside a translation, so the two fields are set or unset
        // together.
        EXPECT_EQ(capture().translationLang, c.translation ? std::optional(QStringLiteral("Italian")) : std::nullopt);
        EXPECT_EQ(steps.delivered->typedText, c.typed);
        EXPECT_EQ(steps.delivered->box->text, c.typed + ' ');
    }
}

TEST_F(WriteUpTest, AKeptRecordingIsNamedByItsCapture) {
    inputs.keepAudio = true;
    said(sentence);
    run();
    const QString name = Uuid::text(capture().id) + ".m4a";
    EXPECT_EQ(capture().audio, name);
    EXPECT_TRUE(QFile::exists(audioFolder + '/' + name));
    // The recording is moved rather than copied, so nothing is left in its first place.
    EXPECT_FALSE(recordingExists());
}

TEST_F(WriteUpTest, ShortcutsExpandAndSoundAlikesSnapUnlessSwitchedOff) {
    snippets->setItems({Snippet{Uuid::make(), QStringLiteral("my address"), QStringLiteral("12 High St")}});
    words->teach(QStringLiteral("Kubernetes"));
    // The heard form of the word and the shortcut's trigger are both still in the pass's answer,
    // so the swap to Kubernetes and the expansion to 12 High St have to happen after it.
    groomAnswer = QStringLiteral("Send the Cooper Netties notes to my address today.");
    said(QStringLiteral("send the cooper netties notes to my address today"));
    run();
    EXPECT_EQ(capture().text, QStringLiteral("Send the Kubernetes notes to 12 High St today."));
    EXPECT_EQ(logStarting("sounds like: "), QStringList{"sounds like: 1 swap(s)"});

    TestHome::renew();
    SetUp();
    Settings::shared().set(QStringLiteral("soundsLikeOn"), false);
    words->teach(QStringLiteral("Kubernetes"));
    groomAnswer = QStringLiteral("Send the Cooper Netties notes today.");
    said(QStringLiteral("send the cooper netties notes today"));
    run();
    // Kubernetes is taught in this round too, so the setting alone keeps Cooper Netties as it is.
    EXPECT_EQ(capture().text, *groomAnswer);
}

TEST_F(WriteUpTest, NothingHeardEndsTheRunWithoutACapture) {
    inputs.keepAudio = true;
    // An empty phrase gives a recording without samples. It is deleted although keepAudio is on,
    // since there is no capture it could belong to.
    said(QString());
    run();
    EXPECT_EQ(steps.calls, QStringList{"7 nothing heard"});
    EXPECT_TRUE(captures->captures().isEmpty());
    EXPECT_FALSE(recordingExists());
}

TEST_F(WriteUpTest, AFailedTranscriptionKeepsTheRecording) {
    inputs.keepAudio = true;
    said(sentence);
    speech->files.clear();  // the recogniser cannot open it
    run();
    EXPECT_EQ(steps.calls, QStringList{"7 not transcribed, kept"});
    ASSERT_EQ(captures->captures().size(), 1);
    // The capture is made without a text, so that the kept recording has an entry to be found by.
    EXPECT_EQ(capture().mode, QStringLiteral("groom · not transcribed"));
    ASSERT_TRUE(capture().audio);
    EXPECT_TRUE(QFile::exists(audioFolder + '/' + *capture().audio));
    const QStringList lines = TestHome::logLines();
    ASSERT_GE(lines.size(), 2);
    // The order matters: the failure is logged first, and the usual "heard" line still follows
    // with 0 characters.
    EXPECT_TRUE(lines[lines.size() - 2].startsWith("transcribe failed: "));
    EXPECT_EQ(lines.last(), QStringLiteral("heard 0.0s -> 0 chars (file, 0.00s after let go)"));

    TestHome::renew();
    SetUp();
    said(sentence);
    speech->files.clear();
    // Without keepAudio the recording is deleted after the failure, and the controller's line
    // loses its "kept".
    run();  // recordings are not kept: nothing to archive
    EXPECT_EQ(steps.calls, QStringList{"7 not transcribed"});
    EXPECT_TRUE(captures->captures().isEmpty());
    EXPECT_FALSE(recordingExists());
}

// With the focus gone into a password field, nothing said is run as a command, typed or kept: no capture
// (so no history line and no word counts), no recording, no word taught; the text goes onto the clipboard.
TEST_F(WriteUpTest, NothingSaidIntoAPasswordFieldIsKeptOrRun) {
    struct Case {
        QString heard;
        bool transcribed;
        QString call;
    };
    const Case cases[] = {
        {sentence, true, "7 not typed into a password field " + tidy},
        {"summarise this please", true, "7 not typed into a password field Summarise this please."},
        {"remember the word Kubernetes", true, "7 not typed into a password field "},
        {sentence, false, "7 not transcribed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.heard.toStdString());
        TestHome::renew();
        SetUp();
        inputs.keepAudio = true;
        steps.password = true;
        // Gives a command something to work on if one were run; the single expected call shows
        // that the highlight was not even asked for.
        steps.copied = QStringLiteral("the old text");
        said(c.heard);
        if (!c.transcribed) speech->files.clear();
        run();
        ASSERT_EQ(steps.calls.size(), 1) << steps.calls.join('\n').toStdString();
        // Only the start is compared, because the row that tries to teach a word leaves the text
        // after it open.
        EXPECT_TRUE(steps.calls[0].startsWith(c.call)) << steps.calls[0].toStdString();
        EXPECT_TRUE(captures->captures().isEmpty());
        EXPECT_FALSE(recordingExists());
        // The folder may be there, but it must hold nothing.
        EXPECT_FALSE(QDir(audioFolder).exists() && !QDir(audioFolder).isEmpty());
        EXPECT_FALSE(words->vocabulary().contains(QStringLiteral("Kubernetes")));
        EXPECT_FALSE(QFile::exists(TestHome::root() + "/history.md"));
    }
}

TEST_F(WriteUpTest, TeachingAWordTypesNothing) {
    inputs.keepAudio = true;
    said(QStringLiteral("remember the word Kubernetes"));
    run();
    EXPECT_EQ(steps.calls, QStringList{"7 taught Kubernetes"});
    EXPECT_TRUE(words->vocabulary().contains(QStringLiteral("Kubernetes")));
    // The recording goes too, although keepAudio is on: without a capture there is nothing to keep
    // it for.
    EXPECT_TRUE(captures->captures().isEmpty());
    EXPECT_FALSE(recordingExists());
    // The log says that a word was taught but not which one.
    EXPECT_EQ(logStarting("taught"), QStringList{"taught a word by voice"});
}

TEST_F(WriteUpTest, AWholeShortcutIsTypedAndItsRecordingNeverKept) {
    inputs.keepAudio = true;
    snippets->setItems({Snippet{Uuid::make(), QStringLiteral("sign off"), QStringLiteral("Best,\nAnna")}});
    // The trigger is all that was said, so its text is typed as it stands, line break included,
    // and no deliver call is made. Inside a longer sentence a trigger is expanded in place and the
    // sentence delivered.
    said(QStringLiteral("sign off"));
    run();
    EXPECT_EQ(steps.calls, QStringList{"7 shortcut Best,\nAnna"});
    EXPECT_EQ(capture().mode, QStringLiteral("shortcut"));
    EXPECT_EQ(capture().raw, QStringLiteral("sign off"));
    EXPECT_EQ(capture().typed, QStringLiteral("Best,\nAnna"));
    EXPECT_FALSE(capture().audio);
    EXPECT_FALSE(recordingExists());
}

TEST_F(WriteUpTest, AnEditOfTheLastTextOnlyWithoutAHighlight) {
    said(QStringLiteral("scratch that"));
    run();
    // No "copy selected" comes before it: this phrase is recognised without asking for the
    // highlight.
    EXPECT_EQ(steps.calls, QStringList{"7 edit last"});
    EXPECT_FALSE(recordingExists());

    TestHome::renew();
    SetUp();
    // Set after SetUp, which does not touch this field, so it would also stay set for any further
    // round.
    inputs.targetIsSelf = true;  // into our own window it is dictation
    said(QStringLiteral("scratch that"));
    run();
    ASSERT_EQ(steps.calls.size(), 1);
    EXPECT_TRUE(steps.calls[0].startsWith("7 deliver "));
}

TEST_F(WriteUpTest, InstructionsAboutTheHighlight) {
    struct Case {
        QString heard;
        std::optional<QString> atStart;
        std::optional<QString> copied;
        bool trusted;
        bool self;
        QStringList calls;
    };
    const QString hl = QStringLiteral("the old text");
    // A highlight known at the start is used directly; otherwise one is asked for by a copy. If
    // the copy finds nothing, the words are delivered as dictation. The last two rows have a
    // highlight and a phrase that would match, so what turns them into dictation is the missing
    // trust in one and our own window in the other.
    const Case cases[] = {
        {"summarise this please", hl, {}, true, false, {"7 crux the old text"}},
        {"what is the crux of it", {}, hl, true, false, {"copy selected", "7 crux the old text"}},
        {"check spelling", hl, {}, true, false, {"7 proofread the old text / Check spelling"}},
        {"make this shorter",
         hl,
         {},
         true,
         false,
         {"7 show Editing: Make this shorter", "7 command result the old text -> Old text."}},
        {"translate this to French",
         {},
         std::nullopt,
         true,
         false,
         {"copy selected", "7 deliver Translate this to French."}},
        {"summarise this please", hl, {}, false, false, {"7 deliver Summarise this please."}},
        {"summarise this please", hl, {}, true, true, {"7 deliver Summarise this please."}},
    };
    for (const Case& c : cases) {
        TestHome::renew();
        SetUp();
        inputs.selectedAtStart = c.atStart;
        inputs.targetIsSelf = c.self;
        steps.copied = c.copied;
        steps.isTrusted = c.trusted;
        commandAnswer = QStringLiteral("Old text.");
        said(c.heard);
        run();
        EXPECT_EQ(steps.calls, c.calls) << c.heard.toStdString();
    }
}

TEST_F(WriteUpTest, AQuitWhileTheHighlightIsCopiedEndsTheWriteUpAndLeavesTheRecording) {
    inputs.keepAudio = true;
    steps.copyComes = false;
    said(QStringLiteral("what is the crux of it"));
    // The write-up blocks while it waits for the copy, so it runs on a thread of its own and
    // leaves this one free to serve the stores and raise the quit flag.
    auto writing = std::async(std::launch::async, [this] { run(); });
    // A wait of zero seconds only asks whether the write-up has ended, without blocking.
    const auto over = [&] { return writing.wait_for(std::chrono::seconds(0)) == std::future_status::ready; };
    // The stores the write-up uses answer on this thread: it serves them while it waits.
    ASSERT_TRUE(waitServing([&] { return steps.copyAsked.on.load(); }, 10));
    // The write-up must still be waiting after this time; otherwise the end seen below would not
    // be due to the quit.
    EXPECT_FALSE(waitServing(over, 0.3)) << "it waits for the copy";
    steps.isQuitting.on = true;
    const bool ended = waitServing(over, 10);
    if (!ended) steps.heldCopy(std::nullopt);  // lets the write-up go, so the test can end
    // The write-up's thread changes steps, ran and the stores, so they are compared only after it
    // has ended.
    writing.wait();
    EXPECT_TRUE(ended) << "a quit ends the wait for a copy that will not come";
    EXPECT_EQ(steps.calls, QStringList{"copy selected"});
    EXPECT_TRUE(ran.isEmpty());
    EXPECT_TRUE(captures->captures().isEmpty());
    EXPECT_TRUE(recordingExists()) << "kept for the next launch";
    if (steps.heldCopy) steps.heldCopy(std::nullopt);  // the answer arriving late touches nothing gone
}

TEST_F(WriteUpTest, AnInstructionsResultIsArchivedAndAFailureReported) {
    inputs.keepAudio = true;
    inputs.selectedAtStart = QStringLiteral("the old text");
    commandAnswer = QStringLiteral("Old text.");
    said(QStringLiteral("make this shorter"));
    run();
    EXPECT_EQ(capture().mode, QStringLiteral("command"));
    // The raw text holds the instruction behind a pen sign, a blank line and then the highlight it
    // was used on.
    EXPECT_EQ(capture().raw, QStringLiteral("✎ Make this shorter\n\nthe old text"));
    EXPECT_EQ(capture().text, QStringLiteral("Old text."));
    EXPECT_EQ(capture().audio, Uuid::text(capture().id) + ".m4a");
    // The log quotes the instruction but gives only the length of the highlight: "the old text"
    // has 12 characters.
    EXPECT_EQ(logStarting("command: "), QStringList{"command: \"Make this shorter\" on 12 chars"});

    TestHome::renew();
    SetUp();
    inputs.selectedAtStart = QStringLiteral("the old text");
    // SetUp leaves the scripted answer in place, so without this the second round would succeed as
    // the first did.
    commandAnswer.reset();
    said(QStringLiteral("make this shorter"));
    run();
    EXPECT_EQ(steps.calls.last(), QStringLiteral("7 command failed the old text"));
    EXPECT_TRUE(captures->captures().isEmpty());
    EXPECT_FALSE(recordingExists());
}

TEST_F(WriteUpTest, ATodoIsParsedFromTheFixedTranscript) {
    // Teaches the word together with the form it is misheard as, so the transcript is corrected by
    // that pairing.
    words->teach(QStringLiteral("Kubernetes"), QStringLiteral("cooper netties"));
    QString parsed;
    // Replaces the fake, which finds no to-do, and keeps the text it is given. That text already
    // has Kubernetes in it, so the correction comes before the parsing.
    passes.parseTodo = [&](const QString& text) {
        parsed = text;
        return std::optional(TodoParse{QStringLiteral("call Kubernetes team"), QStringLiteral("2026-12-15")});
    };
    said(QStringLiteral("todo tomorrow call cooper netties team"));
    run();
    EXPECT_EQ(parsed, QStringLiteral("todo tomorrow call Kubernetes team"));
    EXPECT_EQ(steps.calls, QStringList{"7 todo call Kubernetes team 2026-12-15"});
}

}  // namespace

#include "support/ScriptedOnDeviceModel.h"
#include "support/StandInOllama.h"

namespace {

// The real passes on a local engine that answers with more than was said: the addition never reaches the box.
TEST_F(WriteUpTest, TheRealPassesRefuseAnAnswerThatAddsASentence) {
    // The engine should be the one found by the check below, not one named in the environment of
    // whoever runs the tests.
    qunsetenv("PARLUNE_ENGINE");
    LocalModel::resetForTests();
    ScriptedOnDeviceModel device{false};
    StandInOllama ollama;
    ollama.install();
    LocalModel::check();
    ASSERT_EQ(LocalModel::backend(), LocalModel::Backend::ollama);
    const QString added = tidy + QStringLiteral(" Please also bring snacks and the projector for everyone.");
    // Built with the JSON library so that the text is escaped properly, in the shape the pass
    // reads: an object with a text field.
    ollama.replies({QString::fromStdString(nlohmann::json({{"text", added.toStdString()}}).dump())});
    passes = WriteUpPasses::real();
    said(sentence);
    run();
    // Shows that the engine really was asked. Had the pass been skipped, the missing sentence
    // below would prove nothing.
    EXPECT_FALSE(ollama.requests(QStringLiteral("/api/chat")).isEmpty());
    EXPECT_FALSE(capture().text.contains(QLatin1String("snacks"))) << capture().text.toStdString();
    // Only the beginning is compared, so the test holds whether the addition is cut off or the
    // whole answer is refused.
    EXPECT_TRUE(capture().text.startsWith(QLatin1String("So the meeting"))) << capture().text.toStdString();
    LocalModel::resetForTests();
}

}  // namespace
