// Call detection on the desktop rig with the real services: a window of a call application's class,
// another program recording from the default microphone (parec) on the rig's sound server, and the real
// prompt window, clicked as the user would.
#include <gtest/gtest.h>

#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTest>

#include "core/LiveState.h"
#include "core/Settings.h"
#include "meetings/CallWatch.h"
#include "meetings/MeetingController.h"
#include "meetings/MeetingStore.h"
#include "meetings/ui/CallPrompt.h"
#include "platform/MicUse.h"
#include "support/AudioRig.h"
#include "support/CallAppWindow.h"
#include "support/Desktop.h"
#include "support/TargetApp.h"
#include "support/TestHome.h"
#include "support/WaitFor.h"
#include "support/XDriver.h"
#include "support/XWindowState.h"

namespace {

// Fixture for call detection against the desktop's real windows and sound server. SetUp opens a
// window of the class "zoom" and then puts another program in front. The tests start and stop
// parec to make the microphone busy or free, and call lookForCall() themselves, so a look happens
// exactly when a test wants one.
class CallRigTest : public HomeTest {
protected:
    void SetUp() override {
        HomeTest::SetUp();
        rig = Desktop::current();
        ASSERT_TRUE(rig);
        ASSERT_TRUE(rig->audio()) << rig->error().toStdString();
        ASSERT_TRUE(zoom.open("zoom", "zoom"));
        target = rig->target();
        ASSERT_TRUE(target) << rig->error().toStdString();
        // The target must hold the focus before a prompt appears. The later checks compare
        // activePid() with its pid to show that the card did not take the focus.
        ASSERT_TRUE(waitServing([&] { return rig->activate(target->pid()) && rig->activePid() == target->pid(); }, 30));
        store = std::make_unique<MeetingStore>(MeetingStore::file(), MeetingStore::dir());
        controller = std::make_unique<MeetingController>(*store);
        CallWatch::Parts parts;
        // The watch owns the panel it gets here. The fixture keeps a plain pointer to it so that
        // the tests can reach the card inside.
        parts.makePrompt = [this] {
            auto panel = std::make_unique<CallPromptPanel>();
            panel_ = panel.get();
            return panel;
        };
        parts.sound = [this](const QString& name) { sounds << name; };
        watch = std::make_unique<CallWatch>(*controller, live, std::move(parts));
    }
    // Runs after a failed SetUp too, so the controller may still be null. The watch was built on
    // the controller and the controller on the store, so they go in that order, each before what
    // it refers to.
    void TearDown() override {
        stopRecording();
        watch.reset();
        if (controller) controller->stop();
        controller.reset();
        store.reset();
        HomeTest::TearDown();
    }
    // Returns once MicUse reports the recording, so a lookForCall() right after it sees the
    // microphone busy. A failed ASSERT here leaves this helper but not the test that called it.
    void startRecording() {
        parec.setStandardOutputFile(QProcess::nullDevice());
        parec.start("parec", {"--raw", "--format=s16le", "--rate=16000", "--channels=1"});
        ASSERT_TRUE(parec.waitForStarted(5000));
        ASSERT_TRUE(waitServing([] { return MicUse::shared().inUse(); }, 15)) << "the sound server shows it";
    }
    // Does nothing when parec is not running, so a test may stop it and TearDown may call this
    // again. It waits until MicUse reports the microphone free, for at most 15 seconds.
    void stopRecording() {
        if (parec.state() == QProcess::NotRunning) return;
        parec.kill();
        parec.waitForFinished(5000);
        waitServing([] { return !MicUse::shared().inUse(); }, 15);
    }
    // Null while no prompt is up. panel_ keeps its old value after the watch drops the panel, so
    // prompting() has to be asked before the pointer is followed.
    CallPrompt* card() { return watch->prompting() && panel_ ? panel_->card() : nullptr; }
    // Clicks `button` through the X server, as a pointer would.
    void click(QPushButton* button) {
        // xdotool moves the pointer in screen coordinates, so the button's centre is mapped out of
        // the card first.
        const QPoint at = button->mapToGlobal(button->rect().center());
        ASSERT_TRUE(XDriver::xdotool({"mousemove", QString::number(at.x()), QString::number(at.y()), "click", "1"}));
    }

    Desktop* rig = nullptr;
    TargetApp* target = nullptr;
    CallAppWindow zoom;
    QProcess parec;
    LiveState live;
    std::unique_ptr<MeetingStore> store;
    std::unique_ptr<MeetingController> controller;
    std::unique_ptr<CallWatch> watch;
    CallPromptPanel* panel_ = nullptr;
    QStringList sounds;
};

// Follows one call from prompt to "Not now", then a second call. The order matters: the refusal
// has to outlast further looks while parec runs, and end once a look finds the microphone free.
TEST_F(CallRigTest, ACallRaisesThePromptWithoutTakingTheFocusAndNotNowHoldsUntilTheMicrophoneIsFree) {
    watch->lookForCall();
    EXPECT_FALSE(watch->prompting()) << "a call application alone is no call";

    startRecording();
    watch->lookForCall();
    ASSERT_TRUE(card());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(card(), 15000));
    EXPECT_EQ(card()->findChild<QLabel*>("line")->text(), "Zoom call started");
    EXPECT_EQ(sounds, QStringList{"Glass"});
    // A focus change by the window manager would arrive a little later. Without the pause the next
    // check could pass before it happened.
    QThread::msleep(300);
    EXPECT_EQ(rig->activePid(), target->pid()) << "the application in front stays in front";
    // Above the others, on every desktop, and asking for no keyboard input.
    const XWindowState x;
    const Window window = Window(card()->winId());
    EXPECT_TRUE(Desktop::waitFor([&] { return x.everywhere(window) && x.hasState(window, "_NET_WM_STATE_ABOVE"); }));
    EXPECT_TRUE(x.refusesInput(window));

    click(card()->laterButton());
    ASSERT_TRUE(waitServing([&] { return !watch->prompting(); }, 15));
    EXPECT_EQ(rig->activePid(), target->pid()) << "clicking the card took no focus";
    // parec is still recording, so both looks see the same call that was just refused.
    for (int i = 0; i < 2; ++i) watch->lookForCall();
    EXPECT_FALSE(watch->prompting()) << "not now, for the rest of this call";

    stopRecording();
    // The snooze is checked after a look made with the microphone free. The next recording then
    // counts as a new call.
    watch->lookForCall();
    EXPECT_FALSE(watch->snoozedUntilMicFree());
    startRecording();
    watch->lookForCall();
    EXPECT_TRUE(watch->prompting()) << "the next call prompts again";
    stopRecording();
    watch->lookForCall();
    EXPECT_FALSE(watch->prompting()) << "the microphone free takes it away";
}

// Asks the window manager to add or remove the full-screen state of `w`, as a program's own request.
void setFullScreen(const XWindowState& x, Window w, bool on) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = w;
    event.xclient.message_type = x.atom("_NET_WM_STATE");
    event.xclient.format = 32;
    // In a _NET_WM_STATE message the first value is the action, 1 to add the state and 0 to remove
    // it. The second names the state.
    event.xclient.data.l[0] = on ? 1 : 0;
    event.xclient.data.l[1] = long(x.atom("_NET_WM_STATE_FULLSCREEN"));
    event.xclient.data.l[3] = 1;
    // The message goes to the root window with the substructure masks, which is how a window
    // manager receives such requests. Sent to the window itself it would reach the program
    // instead.
    XSendEvent(x.display(), DefaultRootWindow(x.display()), False, SubstructureRedirectMask | SubstructureNotifyMask,
               &event);
    // Xlib buffers requests. Without the flush the message could sit in the client while the
    // caller waits for its effect.
    XFlush(x.display());
}

// The child of the root that holds `w` (its frame, where a window manager gives it one).
Window topOf(Display* d, Window w) {
    // Climbs one parent at a time. With a client inside a frame inside the root, the first pass
    // moves from client to frame and the second returns the frame. A window directly under the
    // root is returned at once, and so is the current one when the query fails.
    for (;;) {
        Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(d, w, &root, &parent, &children, &count)) return w;
        // Xlib allocates the child list on each query. It is not needed here, but has to be freed
        // before the next pass.
        if (children) XFree(children);
        if (!parent || parent == root) return w;
        w = parent;
    }
}

// Where `w` stands among the root's children, bottom first; -1 when it is not one.
int stackIndex(Display* d, Window w) {
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    // Stays -1 when the query fails or `w` is not found. With children A, B, C from the bottom up,
    // B gives 1 and C gives 2, so a greater index means nearer the top.
    int at = -1;
    if (XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count))
        for (unsigned int i = 0; i < count; ++i)
            if (children[i] == w) at = int(i);
    if (children) XFree(children);
    return at;
}

// A full-screen window may cover even windows kept above the others, so this test compares the
// real stacking order on the X server.
TEST_F(CallRigTest, ThePromptShowsOverAFullScreenWindowInFront) {
    const XWindowState x;
    const Window front = x.active();
    ASSERT_TRUE(front);
    setFullScreen(x, front, true);
    // The window manager handles the request in its own time. The prompt must not be raised until
    // the state is really there.
    ASSERT_TRUE(Desktop::waitFor([&] { return x.hasState(front, "_NET_WM_STATE_FULLSCREEN"); }));

    startRecording();
    watch->lookForCall();
    ASSERT_TRUE(card());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(card(), 15000));
    const Window window = Window(card()->winId());
    XWindowAttributes attributes{};
    ASSERT_TRUE(XGetWindowAttributes(x.display(), window, &attributes));
    // A window with override_redirect is not managed by the window manager, which therefore does
    // not restack it below the full-screen one.
    EXPECT_TRUE(attributes.override_redirect) << "left to itself, over the full-screen window";
    EXPECT_TRUE(attributes.map_state == IsViewable);
    // Stacking can be compared between children of the same parent only, so both windows are first
    // traced up to the root's own children.
    EXPECT_GT(stackIndex(x.display(), topOf(x.display(), window)), stackIndex(x.display(), topOf(x.display(), front)));
    EXPECT_EQ(rig->activePid(), target->pid()) << "the full-screen program keeps the focus";
    click(card()->laterButton());
    ASSERT_TRUE(waitServing([&] { return !watch->prompting(); }, 15));
    EXPECT_TRUE(x.hasState(front, "_NET_WM_STATE_FULLSCREEN")) << "and stays full-screen";

    // The fixture does not close the target, so the test takes back the state it set.
    setFullScreen(x, front, false);
    EXPECT_TRUE(Desktop::waitFor([&] { return !x.hasState(front, "_NET_WM_STATE_FULLSCREEN"); }));
}

TEST_F(CallRigTest, TakeNotesRecordsTheCallFromTheRealSoundServer) {
    startRecording();
    watch->lookForCall();
    ASSERT_TRUE(card());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(card(), 15000));
    click(card()->takeButton());
    // Waits for either outcome, so a start that fails ends the wait early and the next line prints
    // its error.
    ASSERT_TRUE(waitServing([&] { return controller->isRecording() || controller->error(); }, 30));
    ASSERT_TRUE(controller->isRecording()) << controller->error().value_or("").toStdString();
    EXPECT_FALSE(watch->prompting());
    EXPECT_EQ(store->get(*controller->active())->app, "Zoom");
    // Our own two streams now record from the microphone and the computer's sound; only parec counts.
    stopRecording();
    // The controller has not been stopped yet, so its own streams are still open. If MicUse
    // counted them, a recording would look like a call of its own.
    EXPECT_FALSE(MicUse::shared().inUse());
}

TEST_F(CallRigTest, WithDetectionSwitchedOffNoPromptComes) {
    Settings::shared().set("autoDetectMeetings", false);
    startRecording();
    // Looks more than once while a call window and a busy microphone are both present, so the
    // setting alone keeps the prompt and its sound away.
    for (int i = 0; i < 3; ++i) watch->lookForCall();
    EXPECT_FALSE(watch->prompting());
    EXPECT_TRUE(sounds.isEmpty());
}

}  // namespace
