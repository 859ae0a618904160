// Quits of the real program at random moments of each activity, by SIGTERM, SIGINT and the tray's Quit
// (through the rig's tray host, as a panel sends a click), on two CPUs with the sounds on: every run ends
// in order within the quit's limit, and whatever had started (a dictation, a meeting, a screen recording,
// a text grab) is stored. The suite's runs quit each activity by each of the three at least once; the
// runs and the seed are printed, and PARLUNE_QUIT_RUNS and PARLUNE_QUIT_SEED ask for more runs (a longer
// stress by hand) or one seed again.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <random>

#include "app/QuitSignals.h"
#include "e2e/DictationRig.h"
#include "meetings/Meeting.h"
#include "screenrec/ScreenRecording.h"
#include "support/ShotRig.h"
#include "support/TargetApp.h"
#include "support/TrayHost.h"
#include "support/WaitFor.h"

namespace {

using namespace DictationRigText;

enum class Activity { dictation, meeting, recording, grab };
enum class Quit { term, interrupt, tray };

const char* name(Activity a) {
    switch (a) {
        case Activity::dictation:
            return "dictation";
        case Activity::meeting:
            return "meeting";
        case Activity::recording:
            return "recording";
        case Activity::grab:
            return "grab";
    }
    return "?";
}

const char* name(Quit q) {
    switch (q) {
        case Quit::term:
            return "SIGTERM";
        case Quit::interrupt:
            return "SIGINT";
        case Quit::tray:
            return "the tray's Quit";
    }
    return "?";
}

int meetingsStored() {
    const std::optional<QByteArray> bytes = Files::read(Paths::file("meetings.json"));
    return bytes ? int(MeetingFile::decode(*bytes).value_or(QList<Meeting>()).size()) : 0;
}

int recordingsStored() {
    const std::optional<QByteArray> bytes = Files::read(QDir(Paths::file("Recordings")).filePath("recordings.json"));
    if (!bytes) return 0;
    const auto decoded = RecordingFile::decode(*bytes);
    return decoded ? int(decoded->items.size()) : 0;
}

bool grabStored() {
    const std::optional<QByteArray> bytes = Files::read(QDir(Paths::dir()).filePath("Screenshots/shots.json"));
    return bytes && bytes->contains("\"kind\": \"text\"");
}

int recordingsLeft() {
    return int(QDir(Paths::file(QStringLiteral("work"))).entryList({QStringLiteral("parlune-*.m4a")}, QDir::Files).size());
}

class QuitStressE2ETest : public DictationRig {
protected:
    void SetUp() override {
        DictationRig::SetUp();
        if (HasFatalFailure()) return;
        // Before the program starts: it looks for a tray once, as it starts.
        ASSERT_TRUE(tray.start()) << tray.error().toStdString();
        target = rig->target();
        ASSERT_TRUE(target) << rig->error().toStdString();
        wav = QDir(QDir::tempPath()).filePath(QStringLiteral("parlune-stress-said.wav"));
        ASSERT_EQ(QProcess::execute("espeak-ng", {"-v", "en-us", "-s", "150", "-w", wav, countPhrase}), 0);
    }

    // A fresh home with the settings every activity needs, sounds on.
    void freshHome() {
        TestHome::renew();
        Settings& s = Settings::shared();
        s.set(QStringLiteral("setupDone"), true);
        s.set(QStringLiteral("sounds"), true);
        s.set(QStringLiteral("toolKeysV5"), true);
        s.set(QStringLiteral("toolKey.screenrec"), QStringLiteral("custom|786432|15|R"));
        s.set(QStringLiteral("toolOpensApp"), false);
        s.set(QStringLiteral("screenRecVoice"), true);
        s.set(QStringLiteral("screenRecSound"), false);
        s.sync();
        ASSERT_TRUE(target->set(QStringLiteral("box"), QStringLiteral("The quick brown fox jumps over the lazy dog")));
    }

    void targetInFront() {
        ASSERT_TRUE(Desktop::waitFor(
            [&] {
                if (rig->activePid() != target->pid()) rig->activate(target->pid());
                return rig->activePid() == target->pid();
            },
            30000));
    }

    // Opens the tray with a tap of the talk key over the target and picks a tool by its letter.
    void pick(const QString& letter, const QString& picked) {
        targetInFront();
        const int opened = int(logText().count(QStringLiteral(" tool tray opened")));
        ASSERT_TRUE(XDriver::xdotool({"key", "shift+super"}));
        ASSERT_TRUE(Desktop::waitFor([&] { return logText().count(QStringLiteral(" tool tray opened")) > opened; }, 30000))
            << logText().toStdString();
        ASSERT_TRUE(XDriver::xdotool({"key", letter}));
        ASSERT_TRUE(Desktop::waitFor([&] { return logText().contains(picked); }, 30000)) << logText().toStdString();
    }

    // Starts `what` and returns once it is under way (the moment of the quit comes after).
    void begin(Activity what, std::mt19937& random) {
        switch (what) {
            case Activity::dictation: {
                targetInFront();
                ASSERT_TRUE(XDriver::xdotool({"keydown", "shift+super"}));
                ASSERT_TRUE(Desktop::waitFor([] { return logText().contains(QStringLiteral(" listening (")); }))
                    << logText().toStdString();
                ASSERT_TRUE(audio->play(wav));
                // Half the quits come while the key is held, half in the write-up.
                if (random() % 2) {
                    ASSERT_TRUE(audio->waitPlayed());
                    ASSERT_TRUE(XDriver::xdotool({"keyup", "shift+super"}));
                }
                break;
            }
            case Activity::meeting:
                pick(QStringLiteral("z"), QStringLiteral(" meeting started"));
                break;
            case Activity::recording: {
                targetInFront();
                ASSERT_TRUE(XDriver::xdotool({"key", "ctrl+alt+r"}));
                ASSERT_TRUE(Desktop::waitFor(
                    [&] { return rig->run("xdotool", {"search", "--onlyvisible", "--name", "^Record the screen$"}) == 0; },
                    30000))
                    << logText().toStdString();
                // The chooser takes the keyboard: Return records the whole screen.
                ASSERT_TRUE(Desktop::waitFor(
                    [&] {
                        QByteArray active;
                        rig->run("xdotool", {"getactivewindow", "getwindowname"}, &active);
                        return active.trimmed() == "Record the screen";
                    },
                    15000));
                ASSERT_TRUE(XDriver::xdotool({"key", "Return"}));
                ASSERT_TRUE(Desktop::waitFor([] { return logText().contains(QStringLiteral(" screen rec: started ")); },
                                             30000))
                    << logText().toStdString();
                break;
            }
            case Activity::grab: {
                pick(QStringLiteral("x"), QStringLiteral("screenshot: selector up"));
                const QRect frame = ShotRig::windowOf(target->pid());
                ASSERT_GT(frame.width(), 50);
                ASSERT_TRUE(ShotRig::drag(frame.topLeft() + QPoint(4, 4), frame.bottomRight() - QPoint(4, 4)));
                break;
            }
        }
    }

    void TearDown() override {
        DictationRig::TearDown();
        tray.stop();
    }

    void quit(Quit how, const QString& trayItem) {
        switch (how) {
            case Quit::term:
                ASSERT_EQ(::kill(pid_t(parlune.processId()), SIGTERM), 0);
                break;
            case Quit::interrupt:
                ASSERT_EQ(::kill(pid_t(parlune.processId()), SIGINT), 0);
                break;
            case Quit::tray:
                ASSERT_TRUE(tray.click(trayItem, QStringLiteral("Quit Parlune"))) << tray.error().toStdString();
                break;
        }
    }

    TrayHost tray;
    TargetApp* target = nullptr;
    QString wav;
};

TEST_F(QuitStressE2ETest, EveryQuitAtARandomMomentEndsInOrderWithNothingLost) {
    const int runs = qEnvironmentVariableIsSet("PARLUNE_QUIT_RUNS") ? qEnvironmentVariableIntValue("PARLUNE_QUIT_RUNS") : 20;
    const unsigned seed = qEnvironmentVariableIsSet("PARLUNE_QUIT_SEED")
                              ? qEnvironmentVariable("PARLUNE_QUIT_SEED").toUInt()
                              : unsigned(std::random_device{}());
    std::mt19937 random(seed);
    std::printf("quit stress: %d runs, seed %u\n", runs, seed);
    pinToCpus = 2;
    for (int run = 0; run < runs; ++run) {
        const auto what = Activity(run % 4);
        // Each activity meets each way of quitting within its first three runs.
        const auto how = Quit((run + run / 4) % 3);
        const int delayMs = int(random() % 1000);
        const std::string about = std::string("run ") + std::to_string(run) + ": " + name(what) + ", " +
                                  std::to_string(delayMs) + " ms in, by " + name(how) + " (seed " +
                                  std::to_string(seed) + ")";
        SCOPED_TRACE(about);
        freshHome();
        if (HasFatalFailure()) return;
        startParlune();
        if (HasFatalFailure()) return;
        QString trayItem;
        if (how == Quit::tray) {
            trayItem = tray.itemOf(parlune.processId());
            ASSERT_FALSE(trayItem.isEmpty()) << tray.error().toStdString() << logText().toStdString();
        }
        begin(what, random);
        if (HasFatalFailure()) return;
        Desktop::waitFor([] { return false; }, delayMs);
        QElapsedTimer quitting;
        quitting.start();
        quit(how, trayItem);
        if (HasFatalFailure()) return;
        ASSERT_TRUE(parlune.waitForFinished(int(QuitSignals::limit * 1000) + 1000)) << logText().toStdString();
        XDriver::xdotool({"keyup", "shift", "super"});
        EXPECT_LT(quitting.elapsed(), QuitSignals::limit * 1000);
        EXPECT_EQ(parlune.exitStatus(), QProcess::NormalExit) << logText().toStdString();
        EXPECT_EQ(parlune.exitCode(), 0) << logText().toStdString();
        EXPECT_TRUE(logText().contains(QStringLiteral(" quit: bye\n"))) << logText().toStdString();
        const QString log = logText();
        // The tray's Quit is the menu's own, not a signal.
        EXPECT_EQ(log.contains(QStringLiteral(" quit: signal\n")), how != Quit::tray) << log.toStdString();
        switch (what) {
            case Activity::dictation:
                // Written up and archived, or kept in the work folder for the next launch to archive.
                EXPECT_GE(captures().size() + recordingsLeft(), 1) << log.toStdString();
                break;
            case Activity::meeting:
                EXPECT_EQ(meetingsStored(), 1) << log.toStdString();
                break;
            case Activity::recording:
                EXPECT_EQ(recordingsStored(), 1) << log.toStdString();
                break;
            case Activity::grab:
                // A grab has begun once its picture is read; it is kept then, read to the end or not.
                if (log.contains(QStringLiteral("Reading the text")) || log.contains(QStringLiteral("grab text: "))) {
                    EXPECT_TRUE(grabStored()) << log.toStdString();
                }
                break;
        }
        if (HasFailure()) return;
    }
}

}  // namespace
