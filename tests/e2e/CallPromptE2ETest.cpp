// Call detection in the real program on the desktop rig: a call application's window and another
// program recording from the default microphone bring up the prompt without taking the focus; the
// recording's end takes it away.
#include <gtest/gtest.h>

#include <QProcess>

#include "core/Settings.h"
#include "support/AudioRig.h"
#include "support/CallAppWindow.h"
#include "support/Desktop.h"
#include "support/ParluneApp.h"
#include "support/TargetApp.h"
#include "support/TestHome.h"
#include "support/WaitFor.h"

namespace {

class CallPromptE2ETest : public HomeTest {
protected:
    void SetUp() override {
        HomeTest::SetUp();
        Settings::shared().set("setupDone", true);
        Settings::shared().sync();
        rig = Desktop::current();
        ASSERT_TRUE(rig);
        ASSERT_TRUE(rig->audio()) << rig->error().toStdString();
    }
    void TearDown() override {
        if (parec.state() != QProcess::NotRunning) {
            parec.kill();
            parec.waitForFinished(5000);
        }
        HomeTest::TearDown();
    }
    // Whether a window of the prompt is shown on the rig's screen.
    bool promptShown() {
        QByteArray out;
        return rig->run("xdotool", {"search", "--onlyvisible", "--name", "Parlune call prompt"}, &out) == 0 &&
               !out.trimmed().isEmpty();
    }

    // The active window's title, for a failure's message.
    std::string activeName() {
        QByteArray out;
        rig->run("xdotool", {"getactivewindow", "getwindowname"}, &out);
        return out.trimmed().toStdString();
    }

    Desktop* rig = nullptr;
    QProcess parec;
};

TEST_F(CallPromptE2ETest, ARecordingWhileACallApplicationRunsRaisesThePromptAndItsEndTakesItAway) {
    ParluneApp parlune;
    ASSERT_TRUE(parlune.start({}, true)) << ParluneApp::logText().toStdString();
    // The main window comes forward at launch; the target takes the front after it.
    ASSERT_TRUE(waitServing([] { return ParluneApp::logText().contains(" bring forward Parlune: "); }, 30));
    CallAppWindow zoom;
    ASSERT_TRUE(zoom.open("zoom", "zoom"));
    TargetApp* target = rig->target();
    ASSERT_TRUE(target) << rig->error().toStdString();
    ASSERT_TRUE(waitServing([&] { return rig->activate(target->pid()) && rig->activePid() == target->pid(); }, 30));

    parec.setStandardOutputFile(QProcess::nullDevice());
    parec.start("parec", {"--raw", "--format=s16le", "--rate=16000", "--channels=1"});
    ASSERT_TRUE(parec.waitForStarted(5000));
    ASSERT_TRUE(waitServing([] { return ParluneApp::logged("call prompt: Zoom call started"); }, 30))
        << ParluneApp::logText().toStdString();
    ASSERT_TRUE(waitServing([&] { return promptShown(); }, 15));
    EXPECT_EQ(rig->activePid(), target->pid()) << "the application in front stays in front: " << activeName();
    EXPECT_TRUE(target->waitFor([](const TargetState& s) { return s.active && s.focus == "box"; }, 5000));

    parec.kill();
    parec.waitForFinished(5000);
    ASSERT_TRUE(waitServing([] { return ParluneApp::logged("call prompt: the call is over"); }, 30))
        << ParluneApp::logText().toStdString();
    EXPECT_TRUE(waitServing([&] { return !promptShown(); }, 15));
}

}  // namespace
