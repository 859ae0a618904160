// The controller's side of the tool tray: the situation it opens the tray for, the shortcut path, the
// tools that read the highlight themselves, print and save, and the meeting tool's messages.
#include <QCoreApplication>

#include "app/PillParts.h"
#include "app/StatusColors.h"
#include "app/ToolDispatch.h"
#include "app/tools/ControllerFixture.h"
#include "core/Settings.h"
#include "nav/ShotsNav.h"
#include "fixbar/FixChooser.h"
#include "platform/Keys.h"

namespace {

// A meeting controller the test drives: a start that works, fails at once, or fails a moment later.
class ScriptedMeetings final : public MeetingsSeam {
public:
    // Set by the test to play the moment a recording comes up; start() leaves it alone.
    bool recording = false;
    // What error() reports; each start() overwrites it.
    std::optional<QString> failure;
    std::optional<QString> refusal;  // given at once by start()
    QUuid id = QUuid::createUuid();
    QStringList calls;

    bool isRecording() const override { return recording; }
    // Gives no id once stop() has run, so whoever needs the stopped meeting's id must ask before
    // stopping.
    std::optional<QUuid> active() const override { return recording ? std::optional(id) : std::nullopt; }
    void start(const QString& app) override {
        calls << "start " + app;
        // Without a refusal this clears the error of an earlier start.
        failure = refusal;
    }
    void stop() override {
        calls << "stop";
        recording = false;
    }
    std::optional<QString> error() const override { return failure; }
};

// The controller with its meeting seam replaced by the scripted one, and the shared navigation
// state reset on both sides of each test so that no pane or request carries over.
class ToolDispatchTest : public ControllerTest {
protected:
    void SetUp() override {
        ControllerTest::SetUp();
        ShotsNav::shared().resetForTests();
        auto scripted = std::make_unique<ScriptedMeetings>();
        // The delegate takes ownership in the next line; this plain pointer is good until TearDown
        // destroys the delegate.
        meetings = scripted.get();
        delegate->seams().meetings = std::move(scripted);
    }
    void TearDown() override {
        ShotsNav::shared().resetForTests();
        ControllerTest::TearDown();
    }
    // The cast is unchecked: it holds as long as the controller's tray seam is a TrayArsenal.
    Arsenal& tray() { return static_cast<TrayArsenal&>(*delegate->seams().arsenal).tray; }
    FixChooser& bar() { return *delegate->seams().fixer->chooser(); }
    // Puts the program itself in front, under this process's own pid.
    void parluneInFront() { apps.front = RunningApp{QCoreApplication::applicationPid(), "parlune", "Parlune", 9}; }
    // The user's Ctrl+C in the editor copies `text`.
    void copiesAs(const QString& text) {
        // Until this is set, a recorded Ctrl+C leaves the scripted clipboard as it was, which is
        // how an empty highlight looks to the copying path.
        sender.onSend = [this, text](const RecordingKeySender::Chord& c) {
            if (c.keyCode == Keys::C && (c.flags & KeyFlag::Control)) clipboard.writeElsewhere(text);
        };
    }

    ScriptedMeetings* meetings = nullptr;
};

// Long enough to be massaged, and with no space at either end, so that trimmed text compares equal
// to it.
const QString tenWords = QStringLiteral("we should meet next week to talk about the plan");

// Needs no controller, as both functions are static.
TEST(ToolDispatchSuggestion, FollowsTheWordsHighlightedAndTheSituation) {
    const RunningApp zoom{11, "zoom", "Zoom", 1};
    const RunningApp unnamed{12, "x", "", 1};
    // The rows sit on both sides of each limit: 60 words go to Crux and 59 do not, 8 are counted
    // in the caption and 7 are not. The row with 7 words has a call and a recording as well, and
    // the highlight still wins. An application with an empty name becomes "your app" or "this
    // app"; with none at all the caption is empty.
    const struct {
        int words;
        bool massage, call, meeting;
        std::optional<RunningApp> target;
        const char* tool;
        const char* caption;
    } cases[] = {
        {60, true, false, false, zoom, "crux", "60 words highlighted · Crux sums it up"},
        {59, true, false, false, zoom, "massage", "59 words highlighted · Massage or Proofread it"},
        {8, false, false, false, zoom, "proofread", "8 words highlighted · Proofread it"},
        {7, true, true, true, zoom, "proofread", "Proofread the highlight"},
        {1, true, false, false, std::nullopt, "proofread", "Proofread the highlight"},
        {0, true, true, false, zoom, "meetings", "On a call in Zoom · record the meeting"},
        {0, true, true, false, unnamed, "meetings", "On a call in your app · record the meeting"},
        {0, true, false, true, zoom, "meetings", "A meeting is recording · stop it here"},
        {0, true, false, false, zoom, "talk", "Ready to write in Zoom"},
        {0, true, false, false, unnamed, "talk", "Ready to write in this app"},
        {0, true, false, false, std::nullopt, "talk", ""},
    };
    for (const auto& c : cases) {
        const ToolDispatch::Suggestion s = ToolDispatch::suggest(c.words, c.massage, c.call, c.meeting, c.target);
        EXPECT_EQ(s.tool, QString::fromUtf8(c.tool)) << c.caption;
        EXPECT_EQ(s.caption, QString::fromUtf8(c.caption));
    }
    // Tab, newline, no-break space and a run of spaces each part words once, and the outer spaces
    // add none: 4.
    EXPECT_EQ(ToolDispatch::wordCount(QStringLiteral(" one\ttwo\nthree\u00a0four  ")), 4);
    EXPECT_EQ(ToolDispatch::wordCount(QString()), 0);
}

// The same tray opened in four situations; it is hidden between them so that each opening starts
// from a closed tray.
TEST_F(ToolDispatchTest, TheTrayOpensOnTheHighlightAndWhatIsInFront) {
    highlight(QStringLiteral("Dear Sam, thanks"), QStringLiteral("thanks"));
    delegate->openArsenal();
    EXPECT_EQ(tray().context(), QStringLiteral("Text Editor · 1 word highlighted"));
    EXPECT_EQ(tray().suggested(), std::optional<QString>("proofread"));
    EXPECT_EQ(tray().suggestion(), QStringLiteral("Proofread the highlight"));
    EXPECT_TRUE(TestHome::logLines().contains(QStringLiteral("tool tray opened · Text Editor · 1 word highlighted")));

    tray().hide();
    // The editor's highlight still stands, but with the program itself in front the tray names no
    // application and suggests nothing.
    parluneInFront();
    delegate->openArsenal();
    EXPECT_EQ(tray().context(), QString());
    EXPECT_EQ(tray().suggestion(), QString());
    EXPECT_TRUE(TestHome::logLines().contains(QStringLiteral("tool tray opened")));

    tray().hide();
    // Highlighted words would outrank the call, so they go first.
    box->select(QString());
    apps.front = RunningApp{77, "zoom", "Zoom", 3};
    delegate->openArsenal();
    EXPECT_EQ(tray().suggestion(), QStringLiteral("On a call in Zoom · record the meeting"));
    tray().hide();
    // Zoom is still in front: a running recording outranks the call.
    meetings->recording = true;
    delegate->openArsenal();
    EXPECT_EQ(tray().suggestion(), QStringLiteral("A meeting is recording · stop it here"));
}

// Enough text is highlighted, so the switched-off setting is what stops the tool.
TEST_F(ToolDispatchTest, TheMassageShortcutWhereMassageIsOffStopsThere) {
    highlight(tenWords, tenWords);
    delegate->toolKey(QStringLiteral("massage"));
    EXPECT_EQ(status(), QStringLiteral("Massage is off · switch it on in Parlune's Home"));
    EXPECT_EQ(tint(), StatusColors::grey());
    EXPECT_TRUE(TestHome::logLines().contains(QStringLiteral("shortcut: massage")));
    EXPECT_FALSE(TestHome::logLines().contains(QStringLiteral("tool tray: massage")));
    // The use is counted even though the tool went no further.
    EXPECT_EQ(Settings::shared().value(QStringLiteral("toolUse.massage")).toInt(), 1);
    settle(1.5);
    EXPECT_TRUE(statusUp());
    settle(0.2);
    EXPECT_FALSE(statusUp());
}

// With the program itself in front there is nothing to print or save, so a message takes the place
// of the keys.
TEST_F(ToolDispatchTest, PrintAndSaveNeedAnApplicationAndSendItTheirKeys) {
    parluneInFront();
    delegate->openArsenal();
    delegate->arsenalPick(QStringLiteral("print"));
    EXPECT_EQ(status(), QStringLiteral("Open what you want to print first"));
    delegate->arsenalPick(QStringLiteral("save"));
    EXPECT_EQ(status(), QStringLiteral("Open what you want to save first"));
    EXPECT_TRUE(sender.chords.isEmpty());

    apps.front = editor;
    delegate->openArsenal();
    delegate->arsenalPick(QStringLiteral("save"));
    // The keys follow the pick by between 0.25 and 0.35 s.
    settle(0.25);
    EXPECT_TRUE(sender.chords.isEmpty()) << "not before the application is in front again";
    settle(0.1);
    ASSERT_EQ(sender.chords.size(), 1);
    EXPECT_EQ(sender.chords[0].keyCode, Keys::S);
    EXPECT_EQ(sender.chords[0].flags, KeyFlag::Control);
    EXPECT_TRUE(TestHome::logLines().contains(QStringLiteral("tool tray: save sent to Text Editor")));

    delegate->arsenalPick(QStringLiteral("hover"));
    EXPECT_TRUE(TestHome::logLines().contains(QStringLiteral("tool tray: hover")));
}

// A shortcut's own keys are still down when it fires: the highlight is read once they are up.
TEST_F(ToolDispatchTest, MassageFromAShortcutReadsTheHighlightOnceTheKeysAreUp) {
    Settings::shared().set(QStringLiteral("massageOn"), true);
    // The box holds one word more than the highlight, so offering the whole box by mistake would
    // show.
    highlight(tenWords + QStringLiteral(" today"), tenWords);
    keys.press(Keys::Control);
    keys.press(Keys::Option);
    delegate->toolKey(QStringLiteral("massage"));
    // The other massage shortcut tests have their result within this half second; here the held
    // keys keep it back.
    settle(0.5);
    EXPECT_FALSE(bar().showing()) << "read while the shortcut's keys were held";
    keys.release(Keys::Option);
    keys.release(Keys::Control);
    settle(0.1);
    EXPECT_TRUE(bar().showing());
    EXPECT_EQ(bar().massageTitle(), std::optional<QString>("Massage these words"));
    EXPECT_EQ(delegate->tools().lastOffered, tenWords);
}

// When accessibility gives no selection, the tools send Ctrl+C, take the text from the clipboard
// and put the old contents back.
TEST_F(ToolDispatchTest, MassageAndTranslateFromAShortcutCopyWhatAccessibilityCannotRead) {
    Settings::shared().set(QStringLiteral("massageOn"), true);
    box->text = QStringLiteral("a box whose highlight accessibility cannot see");
    clipboard.writeElsewhere(QStringLiteral("orig"));
    // The copy comes with spaces and a newline around it; the tools must trim them, since both
    // checks below compare with the bare words.
    copiesAs(QStringLiteral("  ") + tenWords + QStringLiteral("\n"));
    delegate->toolKey(QStringLiteral("massage"));
    settle(0.5);
    EXPECT_TRUE(bar().showing());
    EXPECT_EQ(delegate->tools().lastOffered, tenWords);
    EXPECT_EQ(clipboard.text(), std::optional<QString>("orig")) << "the user's clipboard is put back";

    delegate->toolKey(QStringLiteral("translate"));
    settle(0.5);
    const std::optional<TranslateRequest> request = ShotsNav::shared().translate();
    ASSERT_TRUE(request);
    EXPECT_EQ(request->text, tenWords);
    ASSERT_TRUE(request->app);
    // The request carries the application the text came from.
    EXPECT_EQ(request->app->pid, editor.pid);
    EXPECT_EQ(ShotsNav::shared().pane(), std::optional<Pane>(Pane::translate));
}

// Nothing highlighted and too little highlighted have different messages: five words are fewer
// than massage takes.
TEST_F(ToolDispatchTest, ShortcutToolsWithNothingHighlightedSaySo) {
    Settings::shared().set(QStringLiteral("massageOn"), true);
    box->text = QStringLiteral("nothing highlighted");
    delegate->toolKey(QStringLiteral("massage"));
    settle(0.5);
    EXPECT_EQ(status(), QStringLiteral("Highlight some text first"));
    EXPECT_FALSE(bar().showing());
    highlight(QStringLiteral("just a few words here"), QStringLiteral("just a few words here"));
    delegate->toolKey(QStringLiteral("massage"));
    settle(0.5);
    EXPECT_EQ(status(), QStringLiteral("Highlight a sentence or more to massage"));

    box->select(QString());
    // A request left from before must be cleared when nothing is highlighted, or the old text
    // would pass for the new one.
    ShotsNav::shared().setTranslate(TranslateRequest{QStringLiteral("old"), std::nullopt});
    delegate->toolKey(QStringLiteral("translate"));
    settle(0.5);
    EXPECT_FALSE(ShotsNav::shared().translate());
}

// A start the meeting controller refuses at once is told as it is: no "Starting…" before it.
TEST_F(ToolDispatchTest, AMeetingStartRefusedAtOnceShowsWhyInGrey) {
    meetings->refusal = QStringLiteral("Allow the microphone first");
    delegate->toolKey(QStringLiteral("meetings"));
    EXPECT_EQ(meetings->calls, QStringList{"start Text Editor"});
    EXPECT_EQ(status(), QStringLiteral("Allow the microphone first"));
    EXPECT_EQ(tint(), StatusColors::grey());
    settle(1.5);
    EXPECT_TRUE(statusUp());
    EXPECT_EQ(status(), QStringLiteral("Allow the microphone first"));
    settle(0.2);
    EXPECT_FALSE(statusUp());
}

// The error arrives while the start is still being watched, and so replaces the starting message.
TEST_F(ToolDispatchTest, ACaptureThatFailsWhileStartingShowsItsErrorInOrangeForSixSeconds) {
    delegate->toolKey(QStringLiteral("meetings"));
    EXPECT_EQ(status(), QStringLiteral("Starting the meeting recording…"));
    // The failure is set at 0.45 s and must be on the panel by 0.55 s, so the controller has to
    // ask again at short intervals.
    settle(0.45);
    meetings->failure = QStringLiteral("Couldn't record the other side");
    settle(0.1);
    EXPECT_EQ(status(), QStringLiteral("Couldn't record the other side"));
    EXPECT_EQ(tint(), StatusColors::orange());
    // The message came up between 0.45 and 0.55 s, so six seconds end between 6.45 and 6.55 s; the
    // looks at 6.35 and 6.65 s fall on either side.
    settle(5.8);
    EXPECT_TRUE(statusUp());
    settle(0.3);
    EXPECT_FALSE(statusUp());
}

// One key both starts and stops: which it does depends on whether a meeting is recording when it
// is pressed.
TEST_F(ToolDispatchTest, AMeetingThatStartsSaysSoAndOpensItsPageOnlyWhenToolsMayOpenIt) {
    Settings::shared().set(QStringLiteral("toolOpensApp"), false);
    delegate->toolKey(QStringLiteral("meetings"));
    EXPECT_EQ(meetings->calls, QStringList{"start Text Editor"});
    settle(0.3);
    meetings->recording = true;
    settle(0.1);
    EXPECT_EQ(status(), QStringLiteral("Recording the meeting · both sides"));
    EXPECT_FALSE(ShotsNav::shared().openMeeting()) << "finished tools may not open the window";
    EXPECT_FALSE(delegate->window());

    Settings::shared().set(QStringLiteral("toolOpensApp"), true);
    // Noted before the stop, since active() has no id to give afterwards.
    const QUuid stopped = meetings->id;
    delegate->toolKey(QStringLiteral("meetings"));
    EXPECT_EQ(meetings->calls.last(), QStringLiteral("stop"));
    EXPECT_EQ(status(), QStringLiteral("Meeting stopped · writing the notes"));
    EXPECT_EQ(ShotsNav::shared().openMeeting(), std::optional(stopped));
    ASSERT_TRUE(delegate->window());
    EXPECT_TRUE(delegate->window()->isVisible());

    // Neither recording nor failing within about 3 s: nothing more is said.
    delegate->toolKey(QStringLiteral("meetings"));
    // Past the time the start is watched, so a recording that comes up now changes nothing on the
    // panel.
    settle(3.2);
    meetings->recording = true;
    settle(0.5);
    EXPECT_EQ(status(), QStringLiteral("Starting the meeting recording…"));
}

}  // namespace
