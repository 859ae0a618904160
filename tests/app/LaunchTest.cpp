// What start-up switches on in the real program: the local engine check and the audio sweep.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QUuid>

#include "core/Capture.h"
#include "core/Files.h"
#include "core/Paths.h"
#include "core/Settings.h"
#include "core/Uuid.h"
#include "support/ParluneApp.h"
#include "support/StandInOllama.h"
#include "support/TestHome.h"
#include "support/ToneTrack.h"
#include "support/WaitFor.h"

namespace {

// Each test prepares the home folder first, then starts the real program and looks at what
// start-up did to the files or the log. The order matters: settings and files have to be on disk
// before start(), because the program is another process and acts on what it finds there.
class LaunchTest : public HomeTest {};

TEST_F(LaunchTest, EngineCheckAsksOllamaAtLaunch) {
    StandInOllama ollama;
    ollama.install();
    QProcessEnvironment env;
    env.insert("PARLUNE_ENGINE", "ollama");
    ParluneApp parlune;
    ASSERT_TRUE(parlune.start(env)) << ParluneApp::logText().toStdString();
    EXPECT_TRUE(ParluneApp::waitForLine("local model: ollama")) << ParluneApp::logText().toStdString();
    EXPECT_FALSE(ollama.requests("/api/tags").isEmpty());
}

TEST_F(LaunchTest, AudioSweepRunsAtLaunch) {
    Settings::shared().set("audioRetention", "days7");
    Settings::shared().sync();
    // Makes a capture of the given age together with its audio file, named after the capture's id,
    // so the sweep finds both the entry and the recording it refers to. It uses EXPECT because a
    // fatal assertion cannot be used in a function that returns a value.
    const auto keep = [](const QDateTime& at) {
        Capture capture;
        capture.id = QUuid::createUuid();
        capture.at = at;
        capture.app = "Editor";
        capture.raw = capture.text = "hello there";
        capture.mode = "groom";
        capture.audio = capture.id.toString(QUuid::WithoutBraces).toUpper() + ".m4a";
        EXPECT_TRUE(Files::writeAtomic(QDir(Paths::audio()).filePath(*capture.audio), "audio"));
        return capture;
    };
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // One is 30 days old and the other 1 day, well to either side of the 7-day setting, so the
    // time the test takes cannot tip the result.
    const Capture old = keep(now.addDays(-30));
    const Capture fresh = keep(now.addDays(-1));
    ASSERT_TRUE(Files::writeAtomic(Paths::captures(), CaptureFile::encode({fresh, old})));

    ParluneApp parlune;
    ASSERT_TRUE(parlune.start()) << ParluneApp::logText().toStdString();
    const QString oldFile = QDir(Paths::audio()).filePath(*old.audio);
    EXPECT_TRUE(waitFor([&] { return !QFile::exists(oldFile); }, 30)) << "the month-old recording is swept";
    // Checked once the old file is gone, when the sweep has demonstrably been at work, so the
    // fresh one was not merely waiting for its turn.
    EXPECT_TRUE(QFile::exists(QDir(Paths::audio()).filePath(*fresh.audio)));
}

// What Parlune keeps (the words, the archive, the history, the log, recordings, models, its settings)
// is its user's alone, also where the files were there before it with modes for everyone.
TEST_F(LaunchTest, ALaunchMakesTheDataAndSettingsPrivate) {
    const QString config =
        QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/Parlune");
    const QString data = Paths::dir();
    const QStringList folders{data, data + "/audio", data + "/models", config};
    const QStringList files{data + "/parlune.old.log", data + "/captures.json", data + "/Parlune history.md",
                            data + "/words.json",      data + "/audio/old.m4a", data + "/models/tiny.gguf",
                            config + "/Parlune.conf"};
    for (const QString& folder : folders) {
        ASSERT_TRUE(QDir().mkpath(folder));
        // Set explicitly because the mode of a new folder depends on the umask, which might
        // already be stricter. The starting point must be open to everyone for the change to show.
        ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0755), 0);
    }
    for (const QString& file : files) {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        // An empty JSON list lets the program read these files as valid but empty, instead of
        // treating them as damaged.
        out.write(file.endsWith(".json") ? "[]" : "");
        out.close();
        ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0644), 0);
    }
    // A link out of the folder is not followed: what it points at is not Parlune's.
    const QString outside = TestHome::root() + "/shared.txt";
    // Opening the temporary creates an empty file, which is closed again at the end of the
    // statement.
    QFile(outside).open(QIODevice::WriteOnly);
    ::chmod(QFile::encodeName(outside).constData(), 0644);
    ASSERT_TRUE(QFile::link(outside, data + "/shared-link"));

    ParluneApp parlune;
    ASSERT_TRUE(parlune.start()) << ParluneApp::logText().toStdString();
    const auto mode = [](const QString& path) {
        // stat() follows links and gives the mode of the file behind them. The mask keeps the
        // permission and special bits and drops the file type; -1 for a missing file can never
        // equal an expected mode.
        struct stat info {};
        return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
    };
    // Read as soon as start() returns, with no waiting: the modes must already have been tightened
    // by then.
    for (const QString& folder : folders) EXPECT_EQ(mode(folder), 0700) << folder.toStdString();
    for (const QString& file : files) EXPECT_EQ(mode(file), 0600) << file.toStdString();
    EXPECT_EQ(mode(outside), 0644);
    // What it writes from now on is private too: the log, made anew at this launch.
    EXPECT_EQ(mode(data + "/parlune.log"), 0600);
}

TEST_F(LaunchTest, ARecordingAnEarlierRunLeftIsArchivedAtLaunch) {
    const QString work = Paths::file("work");
    ASSERT_TRUE(QDir().mkpath(work));
    // The name has the form of a recording in progress: the prefix, an id and the extension, in
    // the work folder.
    const QString left = QDir(work).filePath("parlune-" + Uuid::text(Uuid::make()) + ".m4a");
    ASSERT_TRUE(writeToneTrack(left, 1.5));
    ParluneApp parlune;
    ASSERT_TRUE(parlune.start()) << ParluneApp::logText().toStdString();
    // No archive exists beforehand, so the appearance of its file is the sign that the recovery
    // has saved something.
    ASSERT_TRUE(waitFor([] { return QFile::exists(Paths::captures()); }, 30)) << ParluneApp::logText().toStdString();
    const QList<Capture> archived =
        CaptureFile::decode(Files::read(Paths::captures()).value_or("[]")).value_or(QList<Capture>());
    ASSERT_EQ(archived.size(), 1);
    EXPECT_EQ(archived.first().mode, "recovered · not transcribed");
    ASSERT_TRUE(archived.first().audio);
    EXPECT_TRUE(QFile::exists(QDir(Paths::audio()).filePath(*archived.first().audio)));
    // The recording is moved, not copied: were it left in the work folder, the next launch would
    // find it again.
    EXPECT_FALSE(QFile::exists(left));
}

}  // namespace
