#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>
#include <QThread>
#include <csignal>

#include "core/Settings.h"
#include "e2e/DictationRig.h"
#include "support/AudioRig.h"
#include "support/RigProcess.h"
#include "support/StandInWhisper.h"
#include "support/TargetApp.h"
#include "support/WaylandTest.h"

namespace {

constexpr int ctrl = 29, alt = 56, d = 32;
// Characters the rig's keyboard layout (us) has no key for: they can only come in by paste.
const QString heard = QStringLiteral("The café costs 5 € today.");
const QString usersClipboard = QStringLiteral("the user's own clipboard");

class WaylandDictationE2ETest : public WaylandTest {
protected:
    void SetUp() override {
        WaylandTest::SetUp();
        if (HasFatalFailure()) return;
        audio = std::make_unique<AudioRig>();
        ASSERT_TRUE(audio->start()) << audio->error().toStdString();
        Settings::shared().set(QStringLiteral("setupDone"), true);
        Settings::shared().set(QStringLiteral("hotkey"), QStringLiteral("custom|786432|2|D"));  // Ctrl+Alt+D
        StandInWhisper::setUp();
        StandInWhisper::answers(nlohmann::json::array({{{"text", heard.toStdString()}}}));
        Settings::shared().set(QStringLiteral("speechEngine"), QStringLiteral("whisper"));
        Settings::shared().sync();
        wav = QDir(TestHome::root()).filePath(QStringLiteral("said.wav"));
        ASSERT_TRUE(AudioRig::speak(QStringLiteral("the cafe costs five euros today"), wav));
    }
    void TearDown() override {
        for (int key : {d, alt, ctrl}) rig.key(key, false);
        end(parlune);
        if (audio) audio->stop();
        WaylandTest::TearDown();
    }
    static void end(QProcess& process) {
        if (process.state() == QProcess::NotRunning) return;
        ::kill(pid_t(process.processId()), SIGTERM);
        if (!process.waitForFinished(30000)) process.kill();
    }

    // The real parlune in the session, with no engine (the words are typed as heard), up once it has
    // said which of the desktop's services it has.
    void startParlune(const QString& waitFor) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "wayland");
        env.insert("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
        env.insert("PARLUNE_ENGINE", "ollama");
        env.insert("PARLUNE_OLLAMA_BASE", "http://127.0.0.1:9/");
        parlune.setProcessEnvironment(env);
        parlune.setProcessChannelMode(QProcess::ForwardedChannels);
        parlune.start(QStringLiteral(PARLUNE_BINARY_DIR "/src/app/parlune"), {});
        ASSERT_TRUE(parlune.waitForStarted(30000));
        ASSERT_TRUE(RigProcess::pumpUntil(
            [&] { return log().contains(QStringLiteral(" launch: Parlune started\n")) && log().contains(waitFor); },
            60000))
            << log().toStdString();
    }
    static QString log() { return DictationRig::logText(); }

    // Holds Ctrl+Alt+D while the sentence plays into the microphone, then lets go.
    void dictate() {
        const int listening = int(log().count(QStringLiteral(" listening (")));
        for (int key : {ctrl, alt, d}) ASSERT_TRUE(rig.key(key, true)) << rig.error().toStdString();
        ASSERT_TRUE(RigProcess::pumpUntil([&] { return log().count(QStringLiteral(" listening (")) > listening; }, 15000))
            << log().toStdString();
        QThread::msleep(300);
        ASSERT_TRUE(audio->play(wav));
        ASSERT_TRUE(audio->waitPlayed());
        RigProcess::pumpUntil([] { return false; }, 800);  // the recording's tail
        for (int key : {d, alt, ctrl}) ASSERT_TRUE(rig.key(key, false));
    }

    Capture typedCapture() {
        EXPECT_TRUE(RigProcess::pumpUntil([] { return !DictationRig::captures().isEmpty(); }, 60000))
            << log().toStdString();
        const QList<Capture> all = DictationRig::captures();
        return all.isEmpty() ? Capture() : all.first();
    }

    std::unique_ptr<AudioRig> audio;
    QProcess parlune;
    QString wav;
};

// Held through the desktop's shortcut, the talk key dictates into a Qt window: the words are pasted (é and
// € with them, which the layout cannot type) and the user's clipboard is as it was.
TEST_F(WaylandDictationE2ETest, AHeldTalkKeyDictatesIntoAQtWindowAndTheClipboardIsPutBack) {
    ASSERT_TRUE(rig.setClipboardElsewhere(usersClipboard.toUtf8()));
    startParlune(QStringLiteral("keys: the desktop says talk is Ctrl+Alt+D\n"));
    if (HasFatalFailure()) return;
    EXPECT_TRUE(log().contains(QStringLiteral("typing: through the desktop's remote-control portal")));
    TargetApp* target = rig.qtTarget();  // the newest window: it has the focus
    ASSERT_TRUE(target) << rig.error().toStdString();
    dictate();
    if (HasFatalFailure()) return;
    const Capture capture = typedCapture();
    ASSERT_TRUE(capture.typed) << log().toStdString();
    EXPECT_TRUE(capture.typed->contains(QStringLiteral("café"))) << capture.typed->toStdString();
    EXPECT_TRUE(capture.typed->contains(QStringLiteral("€"))) << capture.typed->toStdString();
    EXPECT_TRUE(target->waitFor([&](const TargetState& s) { return s.box.trimmed() == capture.typed->trimmed(); },
                                20000))
        << "box: " << target->state().box.toStdString() << "\n" << log().toStdString();
    EXPECT_EQ(rig.focusedText(target->pid()).value_or(QString()).trimmed(), capture.typed->trimmed());
    EXPECT_TRUE(RigProcess::pumpUntil([&] { return rig.clipboardText() == usersClipboard; }, 15000))
        << rig.clipboardText().value_or("<none>").toStdString();
}

TEST_F(WaylandDictationE2ETest, AHeldTalkKeyDictatesIntoAGtkWindow) {
    startParlune(QStringLiteral("keys: the desktop says talk is Ctrl+Alt+D\n"));
    if (HasFatalFailure()) return;
    const qint64 editor = rig.gtkEditor();
    ASSERT_NE(editor, 0) << rig.error().toStdString();
    dictate();
    if (HasFatalFailure()) return;
    const Capture capture = typedCapture();
    ASSERT_TRUE(capture.typed) << log().toStdString();
    EXPECT_TRUE(RigProcess::pumpUntil(
        [&] { return rig.focusedText(editor).value_or(QString()).trimmed() == capture.typed->trimmed(); }, 20000))
        << "editor: " << rig.focusedText(editor).value_or("<none>").toStdString() << "\n" << log().toStdString();
}

// A desktop without the shortcut portal: Parlune says the held key is off, and a key bound to
// parlune --talk starts and finishes the dictation, typed through the remote-control portal.
class WaylandTalkCommandE2ETest : public WaylandDictationE2ETest {
protected:
    WaylandDesktop::Options options() const override {
        WaylandDesktop::Options without;
        without.shortcuts = false;
        return without;
    }
};

TEST_F(WaylandTalkCommandE2ETest, WithoutAShortcutPortalTheTalkCommandDictates) {
    startParlune(QStringLiteral("keys: the desktop has no shortcut portal (GlobalShortcuts)"));
    if (HasFatalFailure()) return;
    TargetApp* target = rig.qtTarget();
    ASSERT_TRUE(target) << rig.error().toStdString();
    const auto command = [&] {
        QProcess talk;
        talk.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        talk.start(QStringLiteral(PARLUNE_BINARY_DIR "/src/app/parlune"), {QStringLiteral("--talk")});
        return talk.waitForFinished(30000) && talk.exitStatus() == QProcess::NormalExit && talk.exitCode() == 0;
    };
    ASSERT_TRUE(command());
    ASSERT_TRUE(RigProcess::pumpUntil([] { return log().contains(QStringLiteral(" listening (")); }, 15000))
        << log().toStdString();
    ASSERT_TRUE(audio->play(wav));
    ASSERT_TRUE(audio->waitPlayed());
    RigProcess::pumpUntil([] { return false; }, 800);
    ASSERT_TRUE(command());
    const Capture capture = typedCapture();
    ASSERT_TRUE(capture.typed) << log().toStdString();
    EXPECT_TRUE(target->waitFor([&](const TargetState& s) { return s.box.trimmed() == capture.typed->trimmed(); },
                                20000))
        << "box: " << target->state().box.toStdString() << "\n" << log().toStdString();
}

}  // namespace
