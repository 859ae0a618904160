// A meeting of the real program on the desktop rig: started and stopped from the tool tray, both sides
// of a spoken sentence recorded through the sound server, then stored, transcribed, merged and written up
// by the stand-in engine.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include "core/Files.h"
#include "core/Paths.h"
#include "core/Settings.h"
#include "core/Uuid.h"
#include "meetings/Meeting.h"
#include "meetings/MeetingAsk.h"
#include "support/AudioRig.h"
#include "support/Desktop.h"
#include "support/ParluneApp.h"
#include "support/ShownNames.h"
#include "support/StandInOllama.h"
#include "support/TargetApp.h"
#include "support/TestHome.h"
#include "support/WaitFor.h"
#include "support/XDriver.h"

namespace {

QList<Meeting> meetings() {
    const std::optional<QByteArray> bytes = Files::read(Paths::file("meetings.json"));
    if (!bytes) return {};
    return MeetingFile::decode(*bytes).value_or(QList<Meeting>());
}

class MeetingE2ETest : public HomeTest {
protected:
    void SetUp() override {
        HomeTest::SetUp();
        Settings::shared().set("setupDone", true);
        Settings::shared().sync();
        rig = Desktop::current();
        ASSERT_TRUE(rig);
        audio = rig->audio();
        ASSERT_TRUE(audio) << rig->error().toStdString();
    }
    // Opens the tool tray with a tap of the talk key over the target and picks the meeting tool.
    void pickMeetingTool() {
        const int picks = int(ParluneApp::logText().count(" tool tray: meetings"));
        const int opened = int(ParluneApp::logText().count(" tool tray opened"));
        ASSERT_TRUE(waitServing([&] { return rig->activate(target->pid()) && rig->activePid() == target->pid(); }, 15));
        ASSERT_TRUE(XDriver::xdotool({"key", "shift+super"}));
        ASSERT_TRUE(waitServing([&] { return ParluneApp::logText().count(" tool tray opened") > opened; }, 30))
            << ParluneApp::logText().toStdString();
        ASSERT_TRUE(XDriver::xdotool({"key", "z"}));
        ASSERT_TRUE(waitServing([&] { return ParluneApp::logText().count(" tool tray: meetings") > picks; }, 15))
            << ParluneApp::logText().toStdString();
    }

    Desktop* rig = nullptr;
    AudioRig* audio = nullptr;
    TargetApp* target = nullptr;
};

TEST_F(MeetingE2ETest, AMeetingFromTheTrayIsRecordedStoredTranscribedAndWrittenUp) {
    // The stand-in engine writes the notes.
    StandInOllama ollama;
    ollama.replies({QString::fromStdString(nlohmann::json({{"title", "Questions welcome"},
                                                           {"summary", "The speaker asked for questions."},
                                                           {"keyPoints", {"Questions are welcome"}},
                                                           {"decisions", nlohmann::json::array()},
                                                           {"actions", nlohmann::json::array()}})
                                               .dump())});
    QProcessEnvironment env;
    env.insert("PARLUNE_ENGINE", "ollama");
    env.insert("PARLUNE_OLLAMA_BASE", ollama.base());
    env.insert("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
    ParluneApp parlune;
    ASSERT_TRUE(parlune.start(env, true)) << ParluneApp::logText().toStdString();
    ASSERT_TRUE(ParluneApp::waitForLine(QStringLiteral("input monitoring (letters): allowed"), 30));
    target = rig->target();
    ASSERT_TRUE(target) << rig->error().toStdString();

    pickMeetingTool();
    ASSERT_TRUE(waitServing([] { return ParluneApp::logText().contains(" meeting started"); }, 30))
        << ParluneApp::logText().toStdString();
    ASSERT_TRUE(waitServing([] { return meetings().size() == 1; }, 10));
    const Meeting recording = meetings().first();
    EXPECT_EQ(recording.status, "recording");

    const QString wav = QDir(TestHome::root()).filePath("said.wav");
    ASSERT_EQ(QProcess::execute("espeak-ng",
                                {"-v", "en-us", "-s", "150", "-w", wav, "let me know if you have any questions"}),
              0);
    ASSERT_TRUE(audio->play(wav));
    ASSERT_TRUE(audio->waitPlayed());
    QThread::msleep(500);
    pickMeetingTool();

    // Transcribed with the recogniser that needs no download, merged and stored.
    ASSERT_TRUE(waitServing(
        [&] {
            const QList<Meeting> list = meetings();
            return !list.isEmpty() && list.first().finished();
        },
        120))
        << ParluneApp::logText().toStdString();
    const Meeting done = meetings().first();
    EXPECT_EQ(done.id, recording.id);
    EXPECT_EQ(done.status, "done") << ParluneApp::logText().toStdString();
    EXPECT_FALSE(done.segments.isEmpty());
    EXPECT_EQ(done.title, "Questions welcome");
    EXPECT_EQ(done.summary, "The speaker asked for questions.");
    EXPECT_GT(done.seconds, 2);
    for (const auto& name : {done.meFile, done.themFile}) {
        ASSERT_TRUE(name);
        EXPECT_TRUE(QFileInfo::exists(QDir(Paths::file("meetings")).filePath(*name))) << name->toStdString();
    }
    EXPECT_TRUE(ParluneApp::logText().contains(QStringLiteral(" meeting ") + Uuid::text(done.id) + ": you "));
    // The questions' index beside the store takes the meeting as written up, once the store is quiet.
    EXPECT_TRUE(waitServing(
        [&] {
            const auto read =
                MeetingAsk::readIndex(Files::read(Paths::file("meetings-index.bin")).value_or(QByteArray()), {done});
            return read && read->taken == 1 && read->missing == 0;
        },
        30));

    // The stop opened the main window on the meeting's page, which took the notes as they came.
    QStringList shown;
    EXPECT_TRUE(waitServing(
        [&] {
            shown = ShownNames::names(parlune.pid());
            return shown.contains("The speaker asked for questions.") && shown.contains("Delete meeting and audio");
        },
        30))
        << shown.join(" | ").toStdString();
}

}  // namespace
