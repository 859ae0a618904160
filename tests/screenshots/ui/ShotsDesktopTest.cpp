// The picker and the capture on the desktop rig: the target program shows known text, and the mouse
// and keys come from outside the program as a user's would.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPointer>
#include <QTest>

#include "core/Paths.h"
#include "core/Settings.h"
#include "platform/ScreenWindows.h"
#include "screenshots/EditorModel.h"
#include "screenshots/ShotStore.h"
#include "screenshots/ui/AreaPicker.h"
#include "screenshots/ui/EditorCanvas.h"
#include "screenshots/ui/PickerView.h"
#include "screenshots/ui/ShotEditor.h"
#include "screenshots/ui/ShotEditorWindow.h"
#include "screenshots/ui/ShotTaker.h"
#include "screenshots/ui/ShotToast.h"
#include "support/Desktop.h"
#include "support/ShotRig.h"
#include "support/TargetApp.h"
#include "support/TestHome.h"
#include "support/WaitFor.h"
#include "support/XDriver.h"

namespace {

QString n(int v) { return QString::number(v); }

class ShotsDesktopTest : public HomeTest {
protected:
    void SetUp() override {
        HomeTest::SetUp();
        ShotStore::resetForTests();  // this case's home, not an earlier case's
        rig = Desktop::current();
        target = rig->target();
        ASSERT_TRUE(target) << rig->error().toStdString();
        ASSERT_TRUE(target->set("box", "The quick brown fox jumps over the lazy dog\nParlune reads this line"));
        ASSERT_TRUE(waitServing([&] { return rig->activate(target->pid()) && rig->activePid() == target->pid(); }, 30));
        QTest::qWait(300);  // the target has painted its text
    }

    QRect targetFrame() { return ShotRig::windowOf(target->pid()); }

    bool pickerUp() {
        return waitServing(
            [] {
                const auto views = AreaPicker::views();
                return !views.isEmpty() && views.front()->isVisible() && views.front()->windowHandle() &&
                       views.front()->windowHandle()->isExposed();
            },
            30);
    }

    bool drag(QPoint from, QPoint to) { return ShotRig::drag(from, to); }

    Desktop* rig = nullptr;
    TargetApp* target = nullptr;
};

TEST_F(ShotsDesktopTest, ADraggedRegionIsKeptWithItsPictureAndItsWordsWithoutTakingTheFocus) {
    const QRect frame = targetFrame();
    ASSERT_FALSE(frame.isEmpty());
    std::optional<bool> kept;
    ShotTaker::shared().screenshot(ShotTaker::Area::region, [&](bool k) { kept = k; });
    ASSERT_TRUE(pickerUp());
    const QPoint from = frame.topLeft() + QPoint(4, 4), to = frame.bottomRight() - QPoint(4, 4);
    ASSERT_TRUE(drag(from, to));
    ASSERT_TRUE(waitServing([&] { return kept.has_value(); }, 30));
    ASSERT_TRUE(*kept);
    EXPECT_TRUE(AreaPicker::views().isEmpty());
    ShotStore& store = ShotStore::shared();
    ASSERT_EQ(store.shots().size(), 1);
    const Shot shot = store.shots().front();
    EXPECT_EQ(shot.kind, "shot");
    EXPECT_EQ(shot.width, to.x() - from.x());
    EXPECT_EQ(shot.height, to.y() - from.y());
    const QImage stored(QDir(Paths::shots()).filePath(shot.file));
    EXPECT_EQ(stored.size(), QSize(shot.width, shot.height));
    // The picture is the screen, not the picker's dimmed panels: the box's white shows as white.
    int white = 0;
    for (int x = 0; x < stored.width(); x += 4) white += qRed(stored.pixel(x, stored.height() / 3)) > 240;
    EXPECT_GT(white, stored.width() / 16);
    // The toast shows while the program in front keeps the focus.
    EXPECT_TRUE(ShotToast::shared().isVisible());
    EXPECT_EQ(ShotToast::shared().model().title, "Copied · ready to paste");
    EXPECT_EQ(rig->activePid(), target->pid());
    ASSERT_TRUE(waitServing([&] { return !store.shots().front().text.isEmpty(); }, 60));
    EXPECT_TRUE(store.shots().front().text.contains("quick", Qt::CaseInsensitive))
        << store.shots().front().text.toStdString();
    // No temporary capture file is left behind.
    const auto temp = ShotTaker::tempFolder();
    ASSERT_TRUE(temp);
    EXPECT_TRUE(QDir(*temp).entryList(QDir::Files).isEmpty());
    EXPECT_EQ(QFileInfo(*temp).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup), 0);
    // Kept in the index on disk too.
    EXPECT_EQ(ShotStore(QDir(Paths::shots()).filePath("shots.json")).shots().size(), 1);
}

TEST_F(ShotsDesktopTest, AClickInWindowModeCapturesThatWindowsFrame) {
    const QRect frame = targetFrame();
    ASSERT_FALSE(frame.isEmpty());
    std::optional<bool> kept;
    ShotTaker::shared().screenshot(ShotTaker::Area::window, [&](bool k) { kept = k; });
    ASSERT_TRUE(pickerUp());
    const QPoint middle = frame.center();
    ASSERT_TRUE(XDriver::xdotool({"mousemove", n(middle.x()), n(middle.y()), "sleep", "0.2", "click", "1"}));
    ASSERT_TRUE(waitServing([&] { return kept.has_value(); }, 30));
    ASSERT_TRUE(*kept);
    const Shot shot = ShotStore::shared().shots().front();
    EXPECT_EQ(QSize(shot.width, shot.height), frame.size());
}

TEST_F(ShotsDesktopTest, EscapeCancelsAndKeepsNothing) {
    std::optional<bool> kept;
    ShotTaker::shared().screenshot(ShotTaker::Area::region, [&](bool k) { kept = k; });
    ASSERT_TRUE(pickerUp());
    ASSERT_TRUE(XDriver::xdotool({"key", "Escape"}));
    ASSERT_TRUE(waitServing([&] { return kept.has_value(); }, 30));
    EXPECT_FALSE(*kept);
    EXPECT_TRUE(AreaPicker::views().isEmpty());
    EXPECT_TRUE(ShotStore::shared().shots().isEmpty());
    EXPECT_FALSE(TestHome::logLinesStarting("screenshot: none, ").isEmpty());
    EXPECT_FALSE(TestHome::logLinesStarting("screenshot: selector done after ").isEmpty());
}

TEST_F(ShotsDesktopTest, GrabTextPutsTheWordsOnTheClipboardAndKeepsTheGrab) {
    const QRect frame = targetFrame();
    ASSERT_FALSE(frame.isEmpty());
    bool finished = false;
    ShotTaker::shared().grabText([&] { finished = true; });
    ASSERT_TRUE(pickerUp());
    ASSERT_TRUE(drag(frame.topLeft() + QPoint(4, 4), frame.bottomRight() - QPoint(4, 4)));
    ASSERT_TRUE(waitServing([&] { return finished; }, 90));
    const auto copied = rig->clipboardText();
    ASSERT_TRUE(copied);
    EXPECT_TRUE(copied->contains("quick", Qt::CaseInsensitive)) << copied->toStdString();
    ASSERT_EQ(ShotStore::shared().shots().size(), 1);
    const Shot grab = ShotStore::shared().shots().front();
    EXPECT_EQ(grab.kind, "text");
    EXPECT_TRUE(grab.file.startsWith("grab-"));
    EXPECT_TRUE(ShotToast::shared().model().title.endsWith(" words copied"));
    EXPECT_EQ(TestHome::logLinesStarting("grab text: ").size(), 1);
}

TEST_F(ShotsDesktopTest, AWholeScreenShotIsTheScreenUnderThePointer) {
    ASSERT_TRUE(XDriver::xdotool({"mousemove", "100", "100"}));
    std::optional<bool> kept;
    ShotTaker::shared().screenshot(ShotTaker::Area::screen, [&](bool k) { kept = k; });
    ASSERT_TRUE(waitServing([&] { return kept.has_value(); }, 30));
    ASSERT_TRUE(*kept);
    const Shot shot = ShotStore::shared().shots().front();
    EXPECT_EQ(QSize(shot.width, shot.height), QSize(1280, 800));
}

}  // namespace

namespace {

TEST_F(ShotsDesktopTest, AShotOpenedInTheEditorIsMarkedWithTheMouseAndSavedByDone) {
    Settings::shared().set("shotOpenEditor", QStringLiteral("true"));  // as the settings file gives it back
    Settings::shared().set("shotTool", "box");
    const QRect frame = targetFrame();
    ASSERT_FALSE(frame.isEmpty());
    std::optional<bool> kept;
    ShotTaker::shared().screenshot(ShotTaker::Area::region, [&](bool k) { kept = k; });
    ASSERT_TRUE(pickerUp());
    ASSERT_TRUE(drag(frame.topLeft() + QPoint(4, 4), frame.bottomRight() - QPoint(4, 4)));
    ASSERT_TRUE(waitServing([&] { return kept.has_value(); }, 30));
    ASSERT_TRUE(*kept);
    const Shot shot = ShotStore::shared().shots().front();
    ShotEditorWindow* window = ShotEditorWindow::find(shot.id);
    ASSERT_TRUE(window);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window, 30000));
    EXPECT_TRUE(window->editor().autoCopied());  // the capture had just copied it
    // A box dragged across the middle of the picture with the real pointer.
    EditorCanvas* canvas = window->editor().canvas();
    const EditorFit fit = canvas->fit();
    const QPoint from = canvas->mapToGlobal(fit.toView(QPointF(shot.width * 0.2, shot.height * 0.2)).toPoint());
    const QPoint to = canvas->mapToGlobal(fit.toView(QPointF(shot.width * 0.8, shot.height * 0.8)).toPoint());
    ASSERT_TRUE(drag(from, to));
    ASSERT_TRUE(waitServing([&] { return window->model().marks().size() == 1; }, 30));
    EXPECT_EQ(window->model().marks().front().kind, Mark::Kind::box);
    QPointer<ShotEditorWindow> open(window);
    window->editor().done();
    ASSERT_TRUE(waitServing([&] { return open.isNull(); }, 30));
    const Shot saved = *ShotStore::shared().find(shot.id);
    ASSERT_TRUE(saved.original);
    EXPECT_TRUE(QFileInfo::exists(QDir(Paths::shots()).filePath(*saved.original)));
    // The saved picture carries the red box; the kept original does not.
    const QImage marked(QDir(Paths::shots()).filePath(saved.file));
    const QImage original(QDir(Paths::shots()).filePath(*saved.original));
    auto reds = [](const QImage& image) {
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                n += c.red() > 200 && c.green() < 110 && c.blue() < 110;
            }
        return n;
    };
    // The box's outline: hundreds of red pixels more than the picture had.
    EXPECT_GT(reds(marked), reds(original) + 200) << reds(marked) << " vs " << reds(original);
    EXPECT_EQ(ShotToast::shared().model().title, "Copied with your marks");
}

}  // namespace
