// The real program on the desktop rig: the tool tray's Grab text and Screenshot tools take the picker,
// keep the shot in the data folder and put the words on the clipboard.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

#include "core/Files.h"
#include "core/Paths.h"
#include "core/Settings.h"
#include "support/Desktop.h"
#include "support/ParluneApp.h"
#include "support/ShotRig.h"
#include "support/TargetApp.h"
#include "support/TestHome.h"
#include "support/WaitFor.h"
#include "support/XDriver.h"

namespace {

class ShotsAppDesktopTest : public ::testing::Test {
protected:
    void SetUp() override {
        TestHome::renew();
        Settings::shared().set("setupDone", true);
        Settings::shared().sync();
        rig = Desktop::current();
        ASSERT_TRUE(rig->audio()) << rig->error().toStdString();  // the tray opens once the microphone runs
        ASSERT_TRUE(parlune.start({}, true)) << ParluneApp::logText().toStdString();
        ASSERT_TRUE(ParluneApp::waitForLine(QStringLiteral("input monitoring (letters): allowed"), 30));
        ASSERT_TRUE(waitServing([] { return ParluneApp::logText().contains(" bring forward Parlune: "); }, 30));
        target = rig->target();
        ASSERT_TRUE(target) << rig->error().toStdString();
        ASSERT_TRUE(target->set("box", "The quick brown fox jumps over the lazy dog"));
        ASSERT_TRUE(waitServing([&] { return rig->activate(target->pid()) && rig->activePid() == target->pid(); }, 30));
    }

    // Opens the tray with a tap of the talk key and picks a tool by its letter.
    void pick(const QString& letter) {
        ASSERT_TRUE(XDriver::xdotool({"key", "shift+super"}));
        ASSERT_TRUE(waitServing([] { return ParluneApp::logText().contains(" tool tray opened"); }, 30))
            << ParluneApp::logText().toStdString();
        ASSERT_TRUE(XDriver::xdotool({"key", letter}));
        ASSERT_TRUE(waitServing([] { return ParluneApp::logText().contains("screenshot: selector up"); }, 30))
            << ParluneApp::logText().toStdString();
    }

    void dragOverTheBox() {
        const QRect frame = ShotRig::windowOf(target->pid());
        ASSERT_GT(frame.width(), 50);
        ASSERT_TRUE(ShotRig::drag(frame.topLeft() + QPoint(4, 4), frame.bottomRight() - QPoint(4, 4)));
    }

    Desktop* rig = nullptr;
    TargetApp* target = nullptr;
    ParluneApp parlune;
};

TEST_F(ShotsAppDesktopTest, TheTraysGrabTextCopiesTheWordsOfTheDraggedArea) {
    pick("x");
    dragOverTheBox();
    ASSERT_TRUE(waitServing([] { return ParluneApp::logText().contains("grab text: "); }, 90))
        << ParluneApp::logText().toStdString();
    const auto copied = rig->clipboardText();
    ASSERT_TRUE(copied);
    EXPECT_TRUE(copied->contains("quick", Qt::CaseInsensitive)) << copied->toStdString();
    const QString index = QDir(Paths::dir()).filePath("Screenshots/shots.json");
    ASSERT_TRUE(waitServing([&] { return QFileInfo::exists(index); }, 10));
    EXPECT_TRUE(Files::read(index)->contains("\"kind\": \"text\""));
}

TEST_F(ShotsAppDesktopTest, TheTraysScreenshotKeepsThePictureAndItsWords) {
    pick("s");
    dragOverTheBox();
    ASSERT_TRUE(waitServing([] { return ParluneApp::logText().contains(", on screen "); }, 60))
        << ParluneApp::logText().toStdString();
    const QString index = QDir(Paths::dir()).filePath("Screenshots/shots.json");
    // The words are read after the shot is shown, then saved into its record.
    ASSERT_TRUE(waitServing(
        [&] {
            const auto bytes = Files::read(index);
            return bytes && bytes->contains("quick");
        },
        90))
        << Files::read(index).value_or("no index").toStdString();
    EXPECT_EQ(QDir(QDir(Paths::dir()).filePath("Screenshots")).entryList({"shot-*.png"}, QDir::Files).size(), 1);
    // The program in front kept the focus throughout.
    EXPECT_EQ(rig->activePid(), target->pid());
}

}  // namespace
