#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "core/Paths.h"
#include "platform/ScreenCaptureAccess.h"
#include "screenshots/ShotStore.h"
#include "screenshots/ui/ShotTaker.h"
#include "screenshots/ui/ShotToast.h"
#include "screenshots/ui/ShotsPane.h"
#include "support/ManualClock.h"
#include "support/TestHome.h"

namespace {

// A desktop that refuses screen capture, and asks the user once when requested.
class RefusedAccess final : public ScreenCaptureAccess {
public:
    bool allowed() override { return false; }
    void request() override { ++requests; }
    int requests = 0;
};

class ShotTakerTest : public HomeTest {
protected:
    void SetUp() override {
        HomeTest::SetUp();
        ScreenCaptureAccess::setShared(&refused);
    }
    void TearDown() override { ScreenCaptureAccess::setShared(nullptr); }
    ManualClock clock;
    RefusedAccess refused;
};

TEST_F(ShotTakerTest, WithoutScreenCaptureTheToastSaysHowToAllowItAndNothingIsKept) {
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
    clock.advance(11.9);
    EXPECT_TRUE(ShotToast::shared().isVisible());
    clock.advance(0.2);
    EXPECT_FALSE(ShotToast::shared().isVisible());
}

TEST_F(ShotTakerTest, AGrabWithoutScreenCaptureEndsQuietlyAndThePageWarns) {
    bool ended = false;
    ShotTaker::shared().grabText([&] { ended = true; });
    EXPECT_TRUE(ended);
    EXPECT_TRUE(TestHome::logLinesStarting("grab text: ").isEmpty());
    ShotsPane pane;
    EXPECT_TRUE(pane.findChild<QWidget*>("banner"));
}

TEST_F(ShotTakerTest, CapturesGoToTheRuntimeFolderOnlyWhenItIsTheUsersOwnAndPrivate) {
    const QByteArray kept = qgetenv("XDG_RUNTIME_DIR");
    const QString root = TestHome::root();
    const QString data = QDir(Paths::dir()).filePath("parlune-capture");
    const auto folder = [&](const QString& name, mode_t mode) {
        const QString path = QDir(root).filePath(name);
        QDir().mkpath(path);
        ::chmod(QFile::encodeName(path).constData(), mode);
        return path;
    };
    QString file = QDir(root).filePath("runtime-file");
    QFile(file).open(QIODevice::WriteOnly);
    const QString own = folder("own", 0700);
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
        if (c.runtime.isNull())
            qunsetenv("XDG_RUNTIME_DIR");
        else
            qputenv("XDG_RUNTIME_DIR", QFile::encodeName(c.runtime));
        EXPECT_EQ(ShotTaker::tempFolder(), c.expected) << c.name;
    }
    if (::geteuid() == 0) {
        // Another account's folder, however private.
        const QString theirs = folder("theirs", 0700);
        ASSERT_EQ(::chown(QFile::encodeName(theirs).constData(), 65534, 65534), 0);
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(theirs));
        EXPECT_EQ(ShotTaker::tempFolder(), data) << "another account's";
        EXPECT_FALSE(QDir(theirs).exists("parlune-capture"));
    }
    EXPECT_FALSE(TestHome::logLinesStarting("screenshot: the runtime folder ").isEmpty());
    qputenv("XDG_RUNTIME_DIR", kept);
}

}  // namespace
