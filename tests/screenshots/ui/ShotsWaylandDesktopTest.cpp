// The real program in the rig's Wayland session, where it may not read the screen itself: its screenshot
// and its text grab take the desktop's picture through the Screenshot portal, the picker cuts the dragged
// area from it, and the words of a Wayland window are read from that.
#include <gtest/gtest.h>

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QThread>

#include "core/Files.h"
#include "core/Paths.h"
#include "core/Settings.h"
#include "support/ParluneApp.h"
#include "support/TargetApp.h"
#include "support/WaitFor.h"
#include "support/WaylandTest.h"

namespace {

class ShotsWaylandDesktopTest : public WaylandTest {
protected:
    void SetUp() override {
        WaylandTest::SetUp();
        if (HasFatalFailure()) return;
        // The desktop's portal saves its picture into its pictures folder, which the rig's fresh home lacks.
        pictures = QDir(rig.home()).filePath(QStringLiteral("Pictures"));
        ASSERT_TRUE(QDir().mkpath(pictures));
        Settings::shared().set(QStringLiteral("setupDone"), true);
        Settings::shared().sync();
        wayland.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland"));
        ASSERT_TRUE(parlune.start(wayland, true)) << ParluneApp::logText().toStdString();
        ASSERT_TRUE(waitServing([] { return ParluneApp::logText().contains(QStringLiteral("bring forward Parlune: ")); }, 30));
        // The target's window comes up last, in front of Parlune's.
        target = rig.qtTarget();
        ASSERT_TRUE(target) << rig.error().toStdString();
        ASSERT_TRUE(target->set(QStringLiteral("box"), QStringLiteral("The quick brown fox jumps over the lazy dog")));
    }

    // A later launch hands the tool to the running Parlune.
    void launchTool(const QString& name) {
        QProcess later;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(wayland);
        later.setProcessEnvironment(env);
        later.start(ParluneApp::binary(), {QStringLiteral("--tool"), name});
        ASSERT_TRUE(later.waitForFinished(30'000));
        ASSERT_EQ(later.exitCode(), 0);
    }

    // The tool, and its picker open over the desktop's picture.
    void tool(const QString& name) {
        const qsizetype before = ParluneApp::logText().count(QStringLiteral("screenshot: selector up"));
        launchTool(name);
        if (HasFatalFailure()) return;
        ASSERT_TRUE(waitServing(
            [&] { return ParluneApp::logText().count(QStringLiteral("screenshot: selector up")) > before; }, 30))
            << ParluneApp::logText().toStdString();
        QThread::msleep(800);  // the picker's panel is mapped a moment after it is shown
    }

    QJsonArray shots() {
        const auto bytes = Files::read(QDir(Paths::dir()).filePath(QStringLiteral("Screenshots/shots.json")));
        return bytes ? QJsonDocument::fromJson(*bytes).array() : QJsonArray();
    }

    QString pictures;
    TargetApp* target = nullptr;
    QProcessEnvironment wayland;
    ParluneApp parlune;
};

TEST_F(ShotsWaylandDesktopTest, ATextGrabAndAScreenshotComeThroughTheDesktopsPortal) {
    // The grab first: the toast each leaves behind stands where the compositor puts it, over the words.
    tool(QStringLiteral("grab"));
    ASSERT_TRUE(rig.drag(QPoint(2, 2), QPoint(1278, 798)));
    ASSERT_TRUE(waitServing([] { return ParluneApp::logText().contains(QStringLiteral("grab text: ")); }, 60))
        << ParluneApp::logText().toStdString();
    const auto copied = rig.clipboardText();
    ASSERT_TRUE(copied);
    EXPECT_TRUE(copied->contains(QStringLiteral("quick brown fox"), Qt::CaseInsensitive)) << copied->toStdString();
    // The portal's own file went as soon as it was read.
    EXPECT_TRUE(QDir(pictures).entryList(QDir::Files).isEmpty()) << QDir(pictures).entryList().join(' ').toStdString();

    tool(QStringLiteral("shot"));
    ASSERT_TRUE(rig.drag(QPoint(100, 120), QPoint(500, 320)));
    ASSERT_TRUE(waitServing([] { return ParluneApp::logText().contains(QStringLiteral(", on screen ")); }, 30))
        << ParluneApp::logText().toStdString();
    // The dragged area, cut from the desktop's picture.
    EXPECT_TRUE(ParluneApp::logText().contains(QStringLiteral("screenshot 400x200 from")))
        << ParluneApp::logText().toStdString();
    EXPECT_TRUE(waitServing([&] { return shots().size() == 2; }, 10)) << shots().size();
    EXPECT_TRUE(QDir(pictures).entryList(QDir::Files).isEmpty());
}

TEST_F(ShotsWaylandDesktopTest, WithoutItsPicturesFolderTheDesktopRefusesAndParluneSaysSo) {
    ASSERT_TRUE(QDir(pictures).removeRecursively());
    launchTool(QStringLiteral("shot"));
    ASSERT_TRUE(waitServing([] { return ParluneApp::logText().contains(QStringLiteral("screenshot: none, ")); }, 30))
        << ParluneApp::logText().toStdString();
    EXPECT_TRUE(ParluneApp::logText().contains(
        QStringLiteral("screenshot: in-app capture failed (The desktop turned down the screenshot.)")))
        << ParluneApp::logText().toStdString();
    EXPECT_FALSE(ParluneApp::logText().contains(QStringLiteral("screenshot: selector up")));
    EXPECT_TRUE(shots().isEmpty());
}

}  // namespace
