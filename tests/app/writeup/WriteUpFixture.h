/*
 * Drives one write-up from a recording to its delivery and makes each stage readable afterwards.
 * Text goes from the scripted recogniser through the fake passes into RecordingSteps, which the
 * tests of the sense check use on its own as well. A test sets inputs, stores and scripted
 * answers, calls said to create the recording and then run; calls gives the order of requests to
 * the controller and ran the order of passes. For a second write-up in the same test,
 * TestHome::renew and SetUp are called again, which replaces the stores and clears both records.
 */
#pragma once
// A write-up on a scripted recogniser, with the stores in the test's home, steps that record what the
// controller was asked, and passes that say which one ran.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <atomic>
#include <functional>

#include "app/writeup/WriteUp.h"
#include "cleanup/CleanupRules.h"
#include "cleanup/SnippetStore.h"
#include "core/CaptureStore.h"
#include "core/WordStore.h"
#include "platform/SpeechRecognizer.h"
#include "support/ManualClock.h"
#include "support/ScriptedSpeech.h"
#include "support/TestHome.h"

// A flag set on one thread and read on another, copied with the steps that hold it.
struct Flag {
    std::atomic<bool> on{false};
    Flag() = default;
    // An atomic cannot be copied, which would leave RecordingSteps without copying too, and the
    // tests reset their steps by assigning a new object. So the value is read from one flag and
    // stored in the other.
    Flag(const Flag& other) : on(other.on.load()) {}
    Flag& operator=(const Flag& other) {
        on = other.on.load();
        return *this;
    }
};

// Steps that write down every call, one line each, and keep the delivery.
class RecordingSteps final : public WriteUpSteps {
public:
    // Lines begin with the job number, as in "7 nothing heard", except "copy selected", whose call
    // carries no job.
    QStringList calls;
    std::optional<DeliveryInputs> delivered;
    // Stays empty until fixBar is called, so a test can tell that no bar was asked for.
    std::optional<FixBarInputs> bar;
    bool typed = true;  // what deliver answers
    bool isTrusted = true;
    std::optional<QString> copied;  // what the copy shortcut finds
    bool copyComes = true;          // false: the copy's answer is held, as when the event loop has ended
    std::function<void(std::optional<QString>)> heldCopy;
    Flag copyAsked;
    Flag isQuitting;
    bool password = false;  // what inPasswordField answers

    void showIfCurrent(int job, const QString& text, Tint, bool, bool) override { note(job, "show " + text); }
    void nothingHeard(int job) override { note(job, "nothing heard"); }
    void notTranscribed(int job, bool kept) override { note(job, kept ? "not transcribed, kept" : "not transcribed"); }
    void wordTaught(int job, const QString& word) override { note(job, "taught " + word); }
    void todoAdded(int job, const QString& text, const QString& day) override { note(job, "todo " + text + " " + day); }
    void editLast(int job, const VoiceCommand::LastEdit&, const std::optional<RunningApp>&) override {
        note(job, "edit last");
    }
    bool trusted() override { return isTrusted; }
    void copySelected(std::function<void(std::optional<QString>)> done) override {
        calls << "copy selected";
        // Set after the line is added to calls, so a test thread that sees the flag also finds the
        // line there.
        copyAsked.on = true;
        // Answers inside the call itself, before copySelected returns. In the held case the test
        // must call heldCopy if it wants the answer to come.
        if (copyComes)
            done(copied);
        else
            heldCopy = std::move(done);
    }
    bool quitting() override { return isQuitting.on; }
    void crux(int job, const QString& selection, const std::optional<RunningApp>&) override {
        note(job, "crux " + selection);
    }
    void proofread(int job, const QString& selection, const std::optional<RunningApp>&,
                   const QString& spoken) override {
        note(job, "proofread " + selection + " / " + spoken);
    }
    void commandResult(int job, const std::optional<RunningApp>&, const QString& selection,
                       const QString& result) override {
        note(job, "command result " + selection + " -> " + result);
    }
    void commandFailed(int job, const QString& selection) override { note(job, "command failed " + selection); }
    void shortcut(int job, const std::optional<RunningApp>&, bool, const Snippet& snippet) override {
        note(job, "shortcut " + snippet.text);
    }
    bool deliver(const DeliveryInputs& delivery) override {
        note(delivery.job, "deliver " + delivery.typedText);
        // Keeps a copy of the last delivery only; calls still shows how many there were.
        delivered = delivery;
        return typed;
    }
    bool inPasswordField(const std::optional<RunningApp>&, bool) override { return password; }
    void notTypedIntoPassword(int job, const QString& text, const std::optional<RunningApp>&) override {
        note(job, "not typed into a password field " + text);
    }
    void screenWordsTyped(int job, const MirrorScan&, const QString& text) override {
        note(job, "screen words " + text);
    }
    void fixBar(const FixBarInputs& in) override {
        note(in.job, "fix bar");
        bar = in;
    }

private:
    void note(int job, const QString& what) { calls << QString::number(job) + ' ' + what; }
};

// SetUp may run again within a test, but it resets only what it assigns. Scripted answers such as
// groomAnswer, and inputs such as selectedAtStart and targetIsSelf, keep their values, so a test
// with several rounds has to set or clear them itself.
class WriteUpTest : public HomeTest {
protected:
    void SetUp() override {
        HomeTest::SetUp();
        speech = ScriptedSpeech::install();
        const QString home = TestHome::root();
        words = std::make_unique<WordStore>(home + "/words.json");
        snippets = std::make_unique<SnippetStore>(home + "/shortcuts.json");
        audioFolder = home + "/audio";
        captures = std::make_unique<CaptureStore>(home + "/captures.json", home + "/history.md", audioFolder);
        app.pid = 4242;
        // The tests rely on this id giving the e-mail style; a test that wants another style
        // changes app and copies it into inputs again.
        app.id = QStringLiteral("thunderbird");
        app.name = QStringLiteral("Mail");
        inputs.job = 7;
        inputs.targetApp = app;
        inputs.autoMode = QStringLiteral("groom");
        inputs.keepAudio = false;
        // Built anew because tests replace single passes, and those replacements can refer to
        // local variables of the test.
        passes = fakePasses();
        steps = RecordingSteps();
        ran.clear();
    }
    // The recogniser is installed for the whole process, so it is taken out again after the test.
    void TearDown() override { SpeechService::install(nullptr); }

    // A recording the scripted recogniser hears as `heard` (one phrase); none when `heard` is empty.
    void said(const QString& heard) {
        inputs.url = TestHome::root() + "/parlune-rec.m4a";
        QFile file(inputs.url);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("not really audio");
        file.close();
        // The recogniser looks up samples by path and does not read the file, which exists so that
        // its moving and deletion can be checked. No samples stand for a recording in which
        // nothing was said; clearing files after this call makes the transcription fail instead.
        speech->files.insert(inputs.url, std::vector<float>(heard.isEmpty() ? 0 : 3000, 0.5f));
        speech->phrases = {{heard, {}, {}}};
    }

    // Passes that answer at once: clean and groom tidy as the deterministic clean-up does and add a full
    // stop; the rest answer as the test scripts them.
    WriteUpPasses fakePasses() {
        // The passes hold a pointer to the fixture and read the scripted answers when they are
        // called, so answers may be set after SetUp but the passes must not outlive it.
        WriteUpPasses p;
        p.clean = [this](const QString& text, Style, const QStringList&) {
            ran << "clean";
            return Cleaner::basic(text) + '.';
        };
        p.groom = [this](const QString& text, Style, const QStringList&, bool) -> std::optional<QString> {
            ran << "groom";
            // A scripted answer is returned untouched, without the full stop, so a test can also
            // script one that the write-up ought to refuse.
            if (groomAnswer) return *groomAnswer;
            return Cleaner::basic(text) + '.';
        };
        p.sweepAndMassage = [this](const QString&, const QList<Tone>&, Style, const QStringList&) {
            ran << "one pass";
            // Left unset, the answer is nullopt, which the write-up takes as a failed pass; the
            // massage, translate and command passes work the same way.
            return oneAnswer;
        };
        p.massage = [this](const QString& text, const QList<Tone>&, Style, const QStringList&) {
            ran << "massage " + text;
            return massageAnswer;
        };
        p.translate = [this](const QString&, const QString& language) {
            ran << "translate " + language;
            return translation;
        };
        p.command = [this](const QString& instruction, const QString&) {
            ran << "command " + instruction;
            return commandAnswer;
        };
        p.parseTodo = [](const QString&) { return std::optional<TodoParse>(); };
        p.engineSetting = [] { return QStringLiteral("auto"); };
        p.backend = [this] { return backend; };
        return p;
    }

    // Builds a new WriteUp from the members as they are now and returns when it has ended, so
    // results can be read straight afterwards.
    void run() { WriteUp(inputs, steps, {*words, *snippets, *captures, audioFolder}, passes).run(); }

    // Only valid once something has been archived; tests that expect no capture check the list
    // instead.
    const Capture& capture() const { return captures->captures().first(); }
    // Looks at the place the recording was first written to, so it is false both when it was
    // deleted and when it was moved into the audio folder.
    bool recordingExists() const { return QFile::exists(inputs.url); }
    static QStringList logStarting(const QString& prefix) {
        QStringList out;
        for (const QString& line : TestHome::logLines())
            if (line.startsWith(prefix)) out << line;
        return out;
    }

    ManualClock clock;
    std::shared_ptr<ScriptedSpeech> speech;
    std::unique_ptr<WordStore> words;
    std::unique_ptr<SnippetStore> snippets;
    std::unique_ptr<CaptureStore> captures;
    QString audioFolder;
    RunningApp app;
    WriteUpInputs inputs;
    RecordingSteps steps;
    WriteUpPasses passes;
    QStringList ran;
    std::optional<QString> groomAnswer;
    std::optional<QString> oneAnswer;
    std::optional<QString> massageAnswer;
    std::optional<QString> translation;
    std::optional<QString> commandAnswer;
    // With a local engine the sweep and the tones can go in one pass; after a reset the tones take
    // a pass of their own and the log says on-device.
    std::optional<LocalModel::Backend> backend = LocalModel::Backend::ollama;
};
