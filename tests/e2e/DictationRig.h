#pragma once
// A dictation as the user makes one on the desktop rig: the real parlune started in the test's home,
// a sentence spoken by espeak-ng into the virtual microphone while the talk key is held through XTest,
// and the run's traces (the archive, the log) read back. Header only, for the end-to-end tests.
#include <gtest/gtest.h>
#include <sched.h>

#include <QDir>
#include <QProcess>
#include <QThread>
#include <chrono>
#include <csignal>
#include <functional>

#include "core/Capture.h"
#include "core/Files.h"
#include "core/Paths.h"
#include "core/Settings.h"
#include "support/AudioRig.h"
#include "support/Desktop.h"
#include "support/StandInWhisper.h"
#include "support/TestHome.h"
#include "support/XDriver.h"

namespace DictationRigText {
// Phrases the rig's recogniser was seen to hear from espeak-ng word for word.
inline const QString countPhrase = QStringLiteral("one two three four five");
inline const QString questionPhrase = QStringLiteral("let me know if you have any questions");
inline const QString shortPhrase = QStringLiteral("three four five");
}  // namespace DictationRigText

class DictationRig : public HomeTest {
public:
    static QString logText() {
        return QString::fromUtf8(Files::read(Paths::file("parlune.log")).value_or(QByteArray()));
    }

    static QList<Capture> captures() {
        const std::optional<QByteArray> bytes = Files::read(Paths::captures());
        if (!bytes) return {};
        return CaptureFile::decode(*bytes).value_or(QList<Capture>());
    }

    // How many of `words` appear in `text`, ignoring case.
    static int wordsIn(const QString& text, const QString& words) {
        int found = 0;
        const QString lower = text.toLower();
        for (const QString& word : words.split(' '))
            if (lower.contains(word)) ++found;
        return found;
    }

protected:
    void SetUp() override {
        HomeTest::SetUp();
        rig = Desktop::current();
        ASSERT_TRUE(rig);
        audio = rig->audio();
        ASSERT_TRUE(audio) << rig->error().toStdString();
        // No first-run window over the target.
        Settings::shared().set(QStringLiteral("setupDone"), true);
        Settings::shared().sync();
    }
    void TearDown() override {
        XDriver::xdotool({"keyup", "shift", "super"});
        if (parlune.state() != QProcess::NotRunning) {
            ::kill(pid_t(parlune.processId()), SIGTERM);
            if (!parlune.waitForFinished(30000)) parlune.kill();
        }
    }

    // The recogniser becomes the stand-in speech server, which hears `text` whatever is said.
    static void useStandInSpeech(const QString& text) {
        StandInWhisper::setUp();
        StandInWhisper::answers(nlohmann::json::array({{{"text", text.toStdString()}}}));
        Settings::shared().set(QStringLiteral("speechEngine"), QStringLiteral("whisper"));
        Settings::shared().sync();
    }

    // Starts parlune on the rig, with no engine unless `ollamaBase` names one, and waits until its main
    // window has opened and raised itself once more a moment later: only then may another window take
    // the front, or that second raise takes it back.
    void startParlune(const QString& ollamaBase = QStringLiteral("http://127.0.0.1:9/")) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();  // the rig and the fresh home
        env.insert("QT_QPA_PLATFORM", "xcb");
        env.insert("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
        env.insert("PARLUNE_ENGINE", "ollama");
        env.insert("PARLUNE_OLLAMA_BASE", ollamaBase);
        parlune.setProcessEnvironment(env);
        parlune.setProcessChannelMode(QProcess::ForwardedChannels);
        if (pinToCpus > 0) {
            // The first CPUs this process may use; Qt sizes its own thread pool to them.
            cpu_set_t allowed, pinned;
            CPU_ZERO(&pinned);
            if (::sched_getaffinity(0, sizeof allowed, &allowed) == 0)
                for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < pinToCpus; ++cpu)
                    if (CPU_ISSET(cpu, &allowed)) {
                        CPU_SET(cpu, &pinned);
                        ++taken;
                    }
            parlune.setChildProcessModifier([pinned] { ::sched_setaffinity(0, sizeof pinned, &pinned); });
        }
        parlune.start(QStringLiteral(PARLUNE_BINARY_DIR "/src/app/parlune"), {});
        ASSERT_TRUE(parlune.waitForStarted(30000));
        ASSERT_TRUE(Desktop::waitFor([] { return logText().contains(" launch: Parlune started\n"); }, 60000))
            << logText().toStdString();
        ASSERT_TRUE(Desktop::waitFor([] { return logText().contains(" bring forward Parlune: "); }, 60000))
            << logText().toStdString();
    }

    // Makes a window of process `pid` the active one, asking again while the window manager is slow.
    void bringForward(
        qint64 pid, const std::function<bool()>& ready = [] { return true; }) {
        ASSERT_TRUE(Desktop::waitFor(
            [&] {
                if (rig->activePid() != pid) rig->activate(pid);
                return rig->activePid() == pid && ready();
            },
            60000));
    }

    // Holds the talk key while `phrase` is spoken into the microphone, then lets go; `whileSpeaking` runs
    // as the sound starts. The moments the key went down and came up are kept.
    void dictate(const QString& phrase, const std::function<void()>& whileSpeaking = {}) {
        const QString wav = QDir(TestHome::root()).filePath(QStringLiteral("said.wav"));
        ASSERT_TRUE(QProcess::execute("espeak-ng", {"-v", "en-us", "-s", "150", "-w", wav, phrase}) == 0);
        const int listening = int(logText().count(QStringLiteral(" listening (")));
        keyDown = std::chrono::steady_clock::now();
        ASSERT_TRUE(XDriver::xdotool({"keydown", "shift+super"}));
        ASSERT_TRUE(Desktop::waitFor([&] { return logText().count(QStringLiteral(" listening (")) > listening; }))
            << logText().toStdString();
        QThread::msleep(300);
        ASSERT_TRUE(audio->play(wav));
        if (whileSpeaking) whileSpeaking();
        ASSERT_TRUE(audio->waitPlayed());
        Desktop::waitFor([] { return false; }, 800);  // the recording's tail
        ASSERT_TRUE(XDriver::xdotool({"keyup", "shift+super"}));
        keyUp = std::chrono::steady_clock::now();
    }

    // Waits for the run to be over: its capture archived.
    void waitForCaptures(int count) {
        ASSERT_TRUE(Desktop::waitFor([&] { return captures().size() >= count; }, 90000)) << logText().toStdString();
    }

    Desktop* rig = nullptr;
    AudioRig* audio = nullptr;
    QProcess parlune;
    int pinToCpus = 0;  // the program runs on this many CPUs; 0 for all
    std::chrono::steady_clock::time_point keyDown, keyUp;  // of the last dictate()
};
