// The ScreenCast portal of the rig's Wayland session, asked by the program's own screen capture. The
// desktop's chooser cannot be answered from a test in a few seconds, so the test grants what a user's
// first "Share" grants: the permission store's record of that choice (a file taken from such a session)
// and its token in Parlune's settings.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "core/Settings.h"
#include "linux/portalcapture/PortalScreenCapture.h"
#include "support/WaitFor.h"
#include "support/WaylandTest.h"

namespace {

const QString granted = QStringLiteral("34d74c23-b4d8-43af-b67a-7dc1fa55e754");

class PortalCastDesktopTest : public WaylandTest {
protected:
    WaylandDesktop::Options options() const override {
        WaylandDesktop::Options o;
        o.pipewire = true;  // the compositor shares the screen through it
        return o;
    }
};

TEST_F(PortalCastDesktopTest, AGrantedScreenIsSharedWithoutAQuestionAndItsTokenKept) {
    // Read by the permission store when the portal first looks the choice up.
    const QString store = QDir(rig.home()).filePath(QStringLiteral(".local/share/flatpak/db"));
    ASSERT_TRUE(QDir().mkpath(store));
    ASSERT_TRUE(QFile::copy(QStringLiteral(PARLUNE_SOURCE_DIR "/tests/linux/portalcapture/screencast.gvdb"),
                            QDir(store).filePath(QStringLiteral("screencast"))));
    Settings::shared().set(PortalScreenCapture::tokenKey(), granted);

    PortalScreenCapture capture(rig.bus());
    QString why;
    const std::optional<CaptureContent> content = capture.content(why);
    ASSERT_TRUE(content) << why.toStdString();
    ASSERT_FALSE(content->displays.isEmpty());
    EXPECT_TRUE(content->windows.isEmpty());  // the desktop lists no other program's windows

    std::optional<QString> answer;
    capture.prepare([&](const QString& error) { answer = error; });
    ASSERT_TRUE(waitServing([&] { return answer.has_value(); }, 20));  // no chooser: it would wait minutes
    EXPECT_EQ(*answer, QString());
    EXPECT_EQ(Settings::shared().string(PortalScreenCapture::tokenKey()), granted);
    std::unique_ptr<ScreenFrames> frames = capture.open(QRect(0, 0, 640, 400), 0, why);
    ASSERT_TRUE(frames) << why.toStdString();
    EXPECT_EQ(frames->width(), 640);
    EXPECT_EQ(frames->height(), 400);
    // Opened once: a second open needs a new start.
    EXPECT_FALSE(capture.open(QRect(0, 0, 640, 400), 0, why));
}

}  // namespace
