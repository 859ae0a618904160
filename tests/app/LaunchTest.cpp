// What start-up switches on in the real program: the local engine check and the audio sweep.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QUuid>

#include "core/Capture.h"
#include "core/Files.h"
#include "core/Paths.h"
#include "core/Settings.h"
#include "support/ParluneApp.h"
#include "support/StandInOllama.h"
#include "support/TestHome.h"
#include "support/WaitFor.h"

namespace {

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
    const Capture old = keep(now.addDays(-30));
    const Capture fresh = keep(now.addDays(-1));
    ASSERT_TRUE(Files::writeAtomic(Paths::captures(), CaptureFile::encode({fresh, old})));

    ParluneApp parlune;
    ASSERT_TRUE(parlune.start()) << ParluneApp::logText().toStdString();
    const QString oldFile = QDir(Paths::audio()).filePath(*old.audio);
    EXPECT_TRUE(waitFor([&] { return !QFile::exists(oldFile); }, 30)) << "the month-old recording is swept";
    EXPECT_TRUE(QFile::exists(QDir(Paths::audio()).filePath(*fresh.audio)));
}

}  // namespace
