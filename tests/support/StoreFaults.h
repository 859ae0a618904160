#pragma once
// What every store does when its file works against it, checked the same way for each: a file that
// exists but cannot be opened, a damaged one that cannot be moved aside, a folder where the file goes,
// and a damaged one moved aside. In each case the data changed in the run stays in memory, nothing the
// user had is written over, and the fault gives one log line.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <functional>

#include "core/Clock.h"
#include "core/Files.h"
#include "support/ManualClock.h"
#include "support/TestHome.h"

namespace StoreFaults {

// What a store does with a change it cannot save: keeps it in memory for the run, or refuses it (and
// says so to its caller).
enum class Unsaved { keptInMemory, refused };

// `path` gives the store's file in the current home; `changeHeld` opens the store there, makes one
// change that saves, and says whether the store holds the change.
inline void check(const std::function<QString()>& path, const std::function<bool()>& changeHeld,
                  Unsaved unsaved = Unsaved::keptInMemory) {
    const bool heldWhenStuck = unsaved == Unsaved::keptInMemory;
    // A clock of its own, so the name a file would be set aside under is known; the test's own clock
    // comes back after.
    struct Restore {
        Clock* before = &Clock::shared();
        ~Restore() { Clock::setShared(before); }
    } restore;
    ManualClock clock;
    const auto stampedAside = [&](const QString& p) {
        const QFileInfo info(p);
        return info.dir().filePath(info.completeBaseName() + ".unreadable-" +
                                   clock.now().toLocalTime().toString("yyyy-MM-dd-HHmmss") + ".json");
    };
    const auto linesAbout = [](const QString& name) {
        QStringList out;
        for (const QString& line : TestHome::logLines())
            if (line.contains(name)) out << line;
        return out;
    };

    {
        SCOPED_TRACE("a file that cannot be opened (a link to a disk that is not there now)");
        TestHome::renew();
        const QString file = path(), gone = QDir(TestHome::root()).filePath("unmounted/store.json");
        QDir().mkpath(QFileInfo(file).absolutePath());
        ASSERT_TRUE(QFile::link(gone, file));
        EXPECT_TRUE(changeHeld());
        EXPECT_EQ(QFileInfo(stampedAside(file)).symLinkTarget(), gone);  // set aside, not written through
        EXPECT_TRUE(QFileInfo(file).isFile() && !QFileInfo(file).isSymLink());
        EXPECT_EQ(linesAbout(QFileInfo(file).fileName()).size(), 1)
            << linesAbout(QFileInfo(file).fileName()).join("\n").toStdString();
    }
    {
        SCOPED_TRACE("a damaged file that cannot be moved aside (its new name is taken)");
        TestHome::renew();
        const QString file = path();
        QDir().mkpath(QFileInfo(file).absolutePath());
        ASSERT_TRUE(Files::writeAtomic(file, "{not json"));
        ASSERT_TRUE(Files::writeAtomic(stampedAside(file), "someone else's"));
        EXPECT_EQ(changeHeld(), heldWhenStuck);
        EXPECT_EQ(Files::read(file), QByteArray("{not json"));
        const QStringList lines = linesAbout(QFileInfo(file).fileName());
        ASSERT_EQ(lines.size(), 1) << lines.join("\n").toStdString();
        EXPECT_TRUE(lines.front().contains("couldn't be moved aside")) << lines.front().toStdString();
        EXPECT_FALSE(lines.front().contains("kept it as"));
    }
    {
        SCOPED_TRACE("a folder where the file goes");
        TestHome::renew();
        const QString file = path();
        ASSERT_TRUE(QDir().mkpath(QDir(file).filePath("inside")));
        EXPECT_EQ(changeHeld(), heldWhenStuck);
        EXPECT_TRUE(QFileInfo(QDir(file).filePath("inside")).isDir());
        EXPECT_FALSE(QFileInfo::exists(stampedAside(file)));
        const QStringList lines = linesAbout(QFileInfo(file).fileName());
        ASSERT_EQ(lines.size(), 1) << lines.join("\n").toStdString();
        EXPECT_TRUE(lines.front().contains("is a folder")) << lines.front().toStdString();
    }
    {
        SCOPED_TRACE("a damaged file, moved aside");
        TestHome::renew();
        const QString file = path();
        QDir().mkpath(QFileInfo(file).absolutePath());
        ASSERT_TRUE(Files::writeAtomic(file, "{not json"));
        EXPECT_TRUE(changeHeld());
        EXPECT_EQ(Files::read(stampedAside(file)), QByteArray("{not json"));
        EXPECT_NE(Files::read(file), QByteArray("{not json"));
        const QStringList lines = linesAbout(QFileInfo(file).fileName());
        ASSERT_EQ(lines.size(), 1) << lines.join("\n").toStdString();
        EXPECT_TRUE(lines.front().contains("kept it as")) << lines.front().toStdString();
    }
}

}  // namespace StoreFaults
