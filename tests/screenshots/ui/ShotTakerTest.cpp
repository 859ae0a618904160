/*
 * Checks taking screenshots and grabbing text when the desktop refuses access, when it reports an
 * error and when it delivers pictures. One fixture puts a refusing ScreenCaptureAccess in place,
 * the other a scripted capture whose stills or error each case sets before it calls the shared
 * ShotTaker. Outcomes come back through a callback and are compared with the toast, the store, the
 * stored picture and the log. One case stands apart: it tests the choice of folder for temporary
 * captures against folders with different owners and modes.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QRegularExpression>
#include <QScreen>
#include <QThreadPool>

#include "core/Paths.h"
#include "core/StillImage.h"
#include "platform/ScreenCaptureAccess.h"
#include "screenshots/ShotStore.h"
#include "screenshots/ui/ShotTaker.h"
#include "screenshots/ui/ShotToast.h"
#include "screenshots/ui/ShotsPane.h"
#include "support/ManualClock.h"
#include "support/ScriptedApps.h"
#include "support/ScriptedScreenCapture.h"
#include "support/TestHome.h"
#include "support/WaitFor.h"

namespace {

// A desktop that refuses screen capture, and asks the user once when requested.
class RefusedAccess final : public ScreenCaptureAccess {
public:
    bool allowed() override { return false; }
    void request() override { ++requests; }
    // Lets a case check that one attempt leads to one request and not to a repeated prompt.
    int requests = 0;
};

class ShotTakerTest : public HomeTest {
protected:
    void SetUp() override {
        HomeTest::SetUp();
        ShotStore::resetForTests();  // this case's home, not an earlier case's
        // The shared pointer refers to a member of this fixture, so TearDown has to clear it
        // before that member is destroyed.
        ScreenCaptureAccess::setShared(&refused);
    }
    void TearDown() override { ScreenCaptureAccess::setShared(nullptr); }
    ManualClock clock;
    RefusedAccess refused;
};

TEST_F(ShotTakerTest, WithoutScreenCaptureTheToastSaysHowToAllowItAndNothingIsKept) {
    // Empty means that the callback never ran, which a plain bool could not tell from an answer of
    // false. It is read right after the call, so the refusal has to be reported before
    // screenshot() returns.
    std::optional<bool> kept;
    ShotTaker::shared().screenshot(ShotTaker::Area::region, [&](bool k) { kept = k; });
    ASSERT_TRUE(kept);
    EXPECT_FALSE(*kept);
    EXPECT_EQ(refused.requests, 1);
    const ShotToastModel& toast = ShotToast::shared().model();
    EXPECT_EQ(toast.title, "Allow Screen Recording for Parlune");
    EXPECT_TRUE(toast.openSettings);
    EXPECT_TRUE(ShotStore::shared().shots().isEmpty());
    EXPECT_FALSE(TestHome::logLinesStarting("screenshot: none, ").isEmpty());
    // 11.9 seconds in, the toast must still be there; at 12.1 it must be gone, which places its
    // end between the two.
    clock.advance(11.9);
    EXPECT_TRUE(ShotToast::shared().isVisible());
    clock.advance(0.2);
    EXPECT_FALSE(ShotToast::shared().isVisible());
}

TEST_F(ShotTakerTest, AGrabWithoutScreenCaptureEndsQuietlyAndThePageWarns) {
    bool ended = false;
    ShotTaker::shared().grabText([&] { ended = true; });
    EXPECT_TRUE(ended);
    // The refused grab leaves no line of its own in the log; the pane built next has to carry the
    // warning instead.
    EXPECT_TRUE(TestHome::logLinesStarting("grab text: ").isEmpty());
    ShotsPane pane;
    EXPECT_TRUE(pane.findChild<QWidget*>("banner"));
}

TEST_F(ShotTakerTest, CapturesGoToTheRuntimeFolderOnlyWhenItIsTheUsersOwnAndPrivate) {
    // The variable belongs to the whole test process, so its value is kept here and put back at
    // the end.
    const QByteArray kept = qgetenv("XDG_RUNTIME_DIR");
    const QString root = TestHome::root();
    // The fallback inside the program's own data folder, expected wherever the runtime folder does
    // not qualify.
    const QString data = QDir(Paths::dir()).filePath("parlune-capture");
    // mkpath() is subject to the process's umask, so the exact mode is set afterwards with chmod.
    const auto folder = [&](const QString& name, mode_t mode) {
        const QString path = QDir(root).filePath(name);
        QDir().mkpath(path);
        ::chmod(QFile::encodeName(path).constData(), mode);
        return path;
    };
    QString file = QDir(root).filePath("runtime-file");
    QFile(file).open(QIODevice::WriteOnly);
    const QString own = folder("own", 0700);
    // In this table only a folder with mode 0700 is taken. 0755 is refused although nobody else
    // can write there, since others could still read the captures.
    const struct {
        const char* name;
        QString runtime;
        QString expected;
    } cases[] = {
        {"the user's own, 0700", own, QDir(own).filePath("parlune-capture")},
        {"open to everyone", folder("everyone", 0777), data},
        {"readable by others", folder("readable", 0755), data},
        {"open to the group", folder("group", 0770), data},
        {"a file", file, data},
        {"missing", QDir(root).filePath("missing"), data},
        {"not absolute", "relative/run", data},
        {"unset", QString(), data},
    };
    for (const auto& c : cases) {
        // A null string stands for a variable that is not set at all, which is a different state
        // from one set to something unusable.
        if (c.runtime.isNull())
            qunsetenv("XDG_RUNTIME_DIR");
        else
            qputenv("XDG_RUNTIME_DIR", QFile::encodeName(c.runtime));
        EXPECT_EQ(ShotTaker::tempFolder(), c.expected) << c.name;
    }
    // Giving a folder to another account takes root, so this part runs only then. It is also where
    // the check of the owner matters by itself: root can write to the folder whatever its mode, so
    // a mere attempt to use it would succeed.
    if (::geteuid() == 0) {
        // Another account's folder, however private.
        const QString theirs = folder("theirs", 0700);
        ASSERT_EQ(::chown(QFile::encodeName(theirs).constData(), 65534, 65534), 0);
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(theirs));
        EXPECT_EQ(ShotTaker::tempFolder(), data) << "another account's";
        // The refusal has to come before anything is created in the other account's folder.
        EXPECT_FALSE(QDir(theirs).exists("parlune-capture"));
    }
    // A refused folder is reported in the log, not just passed over.
    EXPECT_FALSE(TestHome::logLinesStarting("screenshot: the runtime folder ").isEmpty());
    qputenv("XDG_RUNTIME_DIR", kept);
}

// The desktop's own stills, as a Wayland desktop's portal gives them.
class ShotTakerStillsTest : public HomeTest {
protected:
    void TearDown() override {
        // The order matters: first the workers finish, then the short wait, whose condition stays
        // false so that it runs its full time, leaves room for what they hand back while the
        // fixture still exists.
        QThreadPool::globalInstance()->waitForDone();  // the words read from a kept shot
        waitServing([] { return false; }, 0.05);
    }
    ManualClock clock;
    // Each case fills in either its error or its list of stills before a shot is taken.
    ScriptedScreenCapture screen;
};

TEST_F(ShotTakerStillsTest, ADesktopThatGivesNoPictureSaysWhyAndNothingIsKept) {
    const QString why = QStringLiteral("The desktop turned down the screenshot.");
    screen.stillsError = why;
    const struct {
        const char* name;
        ShotTaker::Area area;
    } cases[] = {{"region", ShotTaker::Area::region}, {"screen", ShotTaker::Area::screen}};
    for (const auto& c : cases) {
        // Declared inside the loop so that an answer from the first area cannot pass for one from
        // the second.
        std::optional<bool> kept;
        ShotTaker::shared().screenshot(c.area, [&](bool k) { kept = k; });
        ASSERT_TRUE(kept) << c.name;
        EXPECT_FALSE(*kept) << c.name;
        EXPECT_EQ(ShotToast::shared().model().title, QStringLiteral("Couldn't read the screen")) << c.name;
        EXPECT_EQ(ShotToast::shared().model().detail, why) << c.name;
    }
    bool ended = false;
    ShotTaker::shared().grabText([&] { ended = true; });
    EXPECT_TRUE(ended);
    // Grabbing text goes through the same capture, so the desktop's own reason has to reach the
    // user here too.
    EXPECT_EQ(ShotToast::shared().model().detail, why);
    EXPECT_TRUE(ShotStore::shared().shots().isEmpty());
    // One line for each attempt: region, whole screen and grabbed text.
    EXPECT_EQ(TestHome::logLinesStarting("screenshot: in-app capture failed (" + why + ")").size(), 3);
}

TEST_F(ShotTakerStillsTest, AWholeScreenShotKeepsTheDesktopsPictureOfThatScreen) {
    QScreen* primary = QGuiApplication::primaryScreen();
    ASSERT_TRUE(primary);
    const QRect frame = primary->geometry();
    QImage picture(frame.size(), QImage::Format_RGB32);
    picture.fill(Qt::white);
    // The painter is a temporary and ends with this statement, so the picture is no longer being
    // painted on when it is copied into a still.
    QPainter(&picture).fillRect(QRect(10, 20, 30, 40), QColor(200, 30, 40));
    QImage other(100, 100, QImage::Format_RGB32);
    other.fill(Qt::black);
    // A second display beside it, which a shot of the screen under the pointer leaves out.
    screen.stillList =
        QList<CaptureStill>{StillImage::of(other, frame.translated(frame.width(), 0)), StillImage::of(picture, frame)};
    std::optional<bool> kept;
    ShotTaker::shared().screenshot(ShotTaker::Area::screen, [&](bool k) { kept = k; });
    ASSERT_TRUE(kept && *kept);
    ASSERT_EQ(ShotStore::shared().shots().size(), 1);
    const Shot shot = ShotStore::shared().shots().front();
    const QImage stored(QDir(Paths::shots()).filePath(shot.file));
    ASSERT_EQ(stored.size(), frame.size());
    // The red block covers x 10 to 39 and y 20 to 59, so (25, 40) lies inside it and (5, 5)
    // outside. With the far corner this shows that the picture was neither shifted nor scaled.
    EXPECT_EQ(stored.pixel(25, 40), qRgb(200, 30, 40));
    EXPECT_EQ(stored.pixel(5, 5), qRgb(255, 255, 255));
    EXPECT_EQ(stored.pixel(frame.width() - 1, frame.height() - 1), qRgb(255, 255, 255));
}

// The log names the program the user was in, and none when nothing was in front (a shot from the tray
// on an empty desktop), rather than an empty name.
TEST_F(ShotTakerStillsTest, TheLogNamesTheProgramInFrontOrNone) {
    QScreen* primary = QGuiApplication::primaryScreen();
    ASSERT_TRUE(primary);
    QImage picture(primary->geometry().size(), QImage::Format_RGB32);
    picture.fill(Qt::white);
    screen.stillList = QList<CaptureStill>{StillImage::of(picture, primary->geometry())};
    ScriptedApps apps;
    // Both patterns are anchored at each end, so the second one fails if a "from" with an empty
    // name slips in before the comma.
    const struct {
        std::optional<RunningApp> front;
        const char* line;
    } cases[] = {{RunningApp{42, "org.gnome.TextEditor", "Text Editor", 7},
                  "^screenshot \\d+x\\d+ from Text Editor, on screen \\d+ ms$"},
                 {std::nullopt, "^screenshot \\d+x\\d+, on screen \\d+ ms$"}};
    qsizetype shots = 0;
    for (const auto& c : cases) {
        apps.front = c.front;
        std::optional<bool> kept;
        ShotTaker::shared().screenshot(ShotTaker::Area::screen, [&](bool k) { kept = k; });
        ASSERT_TRUE(kept && *kept) << c.line;
        const QStringList shown =
            TestHome::logLinesStarting(QStringLiteral("screenshot ") + QString::number(picture.width()));
        // The log keeps the lines of earlier rounds, so the count must grow by exactly one each
        // time, and the last line belongs to this round.
        ASSERT_EQ(shown.size(), ++shots) << c.line;
        EXPECT_TRUE(QRegularExpression(QString::fromLatin1(c.line)).match(shown.last()).hasMatch())
            << shown.last().toStdString();
    }
}

}  // namespace
