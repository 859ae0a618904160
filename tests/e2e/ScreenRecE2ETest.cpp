// A screen recording of the real program on the desktop rig: its tool shortcut opens the chooser over
// the target program, Return records the whole screen after the countdown, the shortcut again stops it,
// and the movie lands in the recordings folder and in the store's index.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include "core/Files.h"
#include "core/Paths.h"
#include "core/Settings.h"
#include "screenrec/ScreenRecording.h"
#include "support/AudioRig.h"
#include "support/Desktop.h"
#include "support/ParluneApp.h"
#include "support/TargetApp.h"
#include "support/TestHome.h"
#include "support/WaitFor.h"
#include "support/XDriver.h"

namespace {

QList<ScreenRecording> recordings() {
    const std::optional<QByteArray> bytes = Files::read(QDir(Paths::file("Recordings")).filePath("recordings.json"));
    if (!bytes) return {};
    const auto decoded = RecordingFile::decode(*bytes);
    return decoded ? decoded->items : QList<ScreenRecording>();
}

bool logHas(const QString& part) { return ParluneApp::logText().contains(part); }

// The streams and length ffprobe reads in a movie; empty when it cannot read it.
QJsonObject probe(const QString& movie) {
    QProcess p;
    p.start("ffprobe", {"-v", "error", "-print_format", "json", "-show_format", "-show_streams", movie});
    if (!p.waitForFinished(30000) || p.exitCode() != 0) return {};
    return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
}

class ScreenRecE2ETest : public HomeTest {
protected:
    void SetUp() override {
        HomeTest::SetUp();
        rig = Desktop::current();
        ASSERT_TRUE(rig) << "no desktop rig";
        // The narration comes from the rig's virtual microphone.
        ASSERT_TRUE(rig->audio()) << rig->error().toStdString();
        // Ctrl+Alt+R starts and stops a screen recording.
        Settings::shared().set("setupDone", true);
        Settings::shared().set("toolKeysV5", true);  // stored shortcuts of this version are kept
        Settings::shared().set("toolKey.screenrec", "custom|786432|15|R");
        Settings::shared().set("toolOpensApp", false);
        Settings::shared().set("screenRecVoice", true);
        Settings::shared().set("screenRecSound", false);
        Settings::shared().sync();
    }

    // The shortcut pressed over the target program, as the user would.
    void pressShortcut() {
        ASSERT_TRUE(waitServing(
            [&] {
                if (rig->activePid() != target->pid()) rig->activate(target->pid());
                return rig->activePid() == target->pid();
            },
            30));
        ASSERT_TRUE(XDriver::xdotool({"key", "ctrl+alt+r"}));
    }

    bool chooserShown() {
        return rig->run("xdotool", {"search", "--onlyvisible", "--name", "^Record the screen$"}) == 0;
    }

    QString activeName() {
        QByteArray name;
        rig->run("xdotool", {"getactivewindow", "getwindowname"}, &name);
        return QString::fromUtf8(name).trimmed();
    }

    Desktop* rig = nullptr;
    TargetApp* target = nullptr;
    ParluneApp parlune;
};

TEST_F(ScreenRecE2ETest, TheShortcutsChooserRecordsTheScreenIntoAStoredMovie) {
    ASSERT_TRUE(parlune.start({}, true)) << ParluneApp::logText().toStdString();
    // The main window comes forward at launch (its raise is repeated once); then the target takes the front.
    ASSERT_TRUE(waitServing([&] { return rig->activePid() == parlune.pid(); }, 30));
    ASSERT_TRUE(waitServing([] { return logHas(" bring forward Parlune: "); }, 30));
    target = rig->target();
    ASSERT_TRUE(target) << rig->error().toStdString();

    pressShortcut();
    ASSERT_TRUE(waitServing([&] { return chooserShown(); }, 30)) << ParluneApp::logText().toStdString();
    // The chooser has the keyboard: Return takes its first row, the whole screen.
    ASSERT_TRUE(waitServing([&] { return activeName() == "Record the screen"; }, 15)) << activeName().toStdString();
    ASSERT_TRUE(XDriver::xdotool({"key", "Return"}));
    ASSERT_TRUE(waitServing([] { return logHas(" screen rec: started "); }, 30)) << ParluneApp::logText().toStdString();
    EXPECT_FALSE(chooserShown());
    ASSERT_TRUE(waitServing([] { return recordings().size() == 1; }, 10));
    EXPECT_EQ(recordings().first().status, RecordingStatus::recording);

    waitServing([] { return false; }, 3);
    pressShortcut();
    ASSERT_TRUE(waitServing([] { return logHas(" screen rec: stopped after "); }, 30))
        << ParluneApp::logText().toStdString();
    EXPECT_TRUE(logHas("file ok=true")) << ParluneApp::logText().toStdString();

    // The guide is made after a good stop; the record keeps its movie either way.
    ASSERT_TRUE(waitServing(
        [] {
            const QList<ScreenRecording> list = recordings();
            return list.size() == 1 && list.first().status != RecordingStatus::recording &&
                   list.first().status != RecordingStatus::making;
        },
        120))
        << ParluneApp::logText().toStdString();
    const ScreenRecording done = recordings().first();
    EXPECT_EQ(done.status, RecordingStatus::done) << ParluneApp::logText().toStdString();
    EXPECT_GT(done.seconds, 1.5);
    EXPECT_FALSE(done.steps.isEmpty());
    const QString movie = QDir(QDir(Paths::file("Recordings")).filePath(done.folder)).filePath(done.video);
    ASSERT_TRUE(QFileInfo::exists(movie)) << movie.toStdString();
    const QJsonObject read = probe(movie);
    ASSERT_FALSE(read.isEmpty()) << movie.toStdString();
    QStringList codecs;
    for (const auto& stream : read["streams"].toArray()) codecs << stream.toObject()["codec_name"].toString();
    EXPECT_TRUE(codecs.contains("h264")) << codecs.join(' ').toStdString();
    EXPECT_TRUE(codecs.contains("aac")) << codecs.join(' ').toStdString();
    EXPECT_GT(read["format"].toObject()["duration"].toString().toDouble(), 1.5);
}

}  // namespace
