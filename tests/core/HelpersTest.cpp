#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>

#include "core/Files.h"
#include "core/Iso8601.h"
#include "core/SerialQueue.h"
#include "core/Settings.h"
#include "core/Uuid.h"
#include "support/ManualClock.h"
#include "support/TestHome.h"
#include "support/WaitFor.h"

using HelpersTest = HomeTest;

TEST_F(HelpersTest, IsoDatesRoundTripInUtcToTheWholeSecond) {
    const QDateTime at(QDate(2026, 12, 14), QTime(14, 54, 18, 750), QTimeZone::utc());
    EXPECT_EQ(Iso8601::format(at), "2026-12-14T14:54:18Z");
    EXPECT_EQ(Iso8601::parse("2026-12-14T14:54:18Z"), Iso8601::wholeSeconds(at));
    EXPECT_EQ(Iso8601::parse("2026-12-14T15:54:18+01:00"), Iso8601::wholeSeconds(at));
    EXPECT_EQ(Iso8601::parse("2026-12-14T09:24:18-0530"), Iso8601::wholeSeconds(at));
    EXPECT_EQ(Iso8601::parse("2024-02-29T00:00:00Z"), QDateTime(QDate(2024, 2, 29), QTime(0, 0), QTimeZone::utc()));
    for (const char* bad :
         {"", "2026-12-14", "2026-12-14T14:54:18.5Z", "2026-13-14T14:54:18Z", "2026-12-14 14:54:18Z",
          "2026-12-14T14:54:18", "x2026-12-14T14:54:18Z", "2026-02-30T14:54:18Z", "2026-12-14T24:00:00Z",
          "2026-12-14T14:54:60Z", "2026-12-14T14:54:18z", "2026-12-14T14:54:18+24:00", "2026-12-14T14:54:18+01:60",
          "2026-12-14T14:54:18+01:0", "2026-12-14T14:54:18+01-00", "2026-12-14T14:54:18 01:00", "+026-12-14T14:54:18Z",
          "2026-12-14T14:54:18Z "})
        EXPECT_FALSE(Iso8601::parse(bad)) << bad;
    EXPECT_FALSE(Iso8601::parse(QString::fromUtf8("２０２６-12-14T14:54:18Z"))) << "ASCII digits only";
}

TEST_F(HelpersTest, UuidsAreUpperCaseWithoutBraces) {
    const QUuid id = Uuid::make();
    const QString text = Uuid::text(id);
    EXPECT_EQ(text, text.toUpper());
    EXPECT_EQ(text.size(), 36);
    EXPECT_EQ(Uuid::parse(text), id);
    EXPECT_EQ(Uuid::parse(text.toLower()), id);
    for (const char* bad : {"", "{00000000-0000-0000-0000-000000000001}", "not-a-uuid",
                            "00000000-0000-0000-0000-00000000000G", " 00000000-0000-0000-0000-000000000000"})
        EXPECT_FALSE(Uuid::parse(bad)) << bad;
    EXPECT_EQ(Uuid::parse("00000000-0000-0000-0000-000000000000"), QUuid());
}

TEST_F(HelpersTest, PlainNamesOnly) {
    struct Case {
        const char* name;
        bool plain;
    };
    for (const Case& c : {Case{"A.m4a", true}, Case{"..hidden", true}, Case{"", false}, Case{".", false},
                          Case{"..", false}, Case{"../x", false}, Case{"/etc/passwd", false}, Case{"a/b", false}})
        EXPECT_EQ(Files::isPlainName(c.name), c.plain) << c.name;
    EXPECT_EQ(Files::inside("/f", "a.m4a", "test"), QString("/f/a.m4a"));
    EXPECT_FALSE(Files::inside("/f", "../x", "test"));
    EXPECT_TRUE(TestHome::logLines().contains("test: refused file name ../x"));
}

TEST_F(HelpersTest, AtomicWriteReplacesWholeAndCanBePrivate) {
    const QString path = TestHome::root() + "/f.json";
    ASSERT_TRUE(Files::writeAtomic(path, "one"));
    ASSERT_TRUE(Files::writeAtomic(path, "two", true));
    EXPECT_EQ(Files::read(path), QByteArray("two"));
    EXPECT_EQ(QFile(path).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther),
              QFileDevice::Permissions());
    EXPECT_FALSE(Files::writeAtomic(TestHome::root() + "/missing/f.json", "x"));
    EXPECT_FALSE(Files::read(TestHome::root() + "/missing/f.json"));
}

// A read takes only a plain file of the size the caller allows, and never waits on a pipe.
TEST_F(HelpersTest, AReadTakesOnlyAPlainFileWithinItsBound) {
    const QString root = TestHome::root();
    ASSERT_TRUE(Files::writeAtomic(root + "/plain", "twelve bytes"));
    ASSERT_TRUE(QFile::link(root + "/plain", root + "/link"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(root + "/pipe").constData(), 0600), 0);
    ASSERT_TRUE(QFile::link(root + "/pipe", root + "/link-to-pipe"));
    struct Case {
        const char* name;
        qint64 limit;
        std::optional<QByteArray> read;
    };
    const Case cases[] = {
        {"plain", 12, QByteArray("twelve bytes")}, {"plain", 11, std::nullopt},
        {"link", 100, QByteArray("twelve bytes")}, {"pipe", 100, std::nullopt},
        {"link-to-pipe", 100, std::nullopt},       {".", 100, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Files::read(root + "/" + c.name, c.limit), c.read) << c.name << " " << c.limit;
    const auto start = Files::readStart(root + "/plain", 6);
    ASSERT_TRUE(start);
    EXPECT_EQ(start->bytes, "twelve");
    EXPECT_EQ(start->size, 12);
}

// What Parlune writes goes to a file of its own: a link where it goes is moved aside, never written through.
TEST_F(HelpersTest, AWriteNeverGoesThroughALink) {
    const QString root = TestHome::root();
    ASSERT_TRUE(Files::writeAtomic(root + "/outside", "theirs"));
    const auto linked = [&](const QString& name) {
        EXPECT_TRUE(QFile::link(root + "/outside", root + "/" + name));
        return root + "/" + name;
    };
    const auto keptAside = [&](const QString& name) {
        const QFileInfoList aside = QDir(root).entryInfoList({name + ".link-*"}, QDir::System | QDir::Files);
        return aside.size() == 1 && aside.front().symLinkTarget() == root + "/outside";
    };
    const QString atomic = linked("atomic");
    EXPECT_TRUE(Files::writeAtomic(atomic, "ours"));
    const QString appended = linked("appended");
    const int fd = Files::openOwn(appended, O_APPEND);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(::write(fd, "ours", 4), 4);
    ::close(fd);
    const QString copied = linked("copied");
    Files::ownCopy(copied, 100);
    for (const QString name : {"atomic", "appended", "copied"}) {
        EXPECT_FALSE(QFileInfo(root + "/" + name).isSymLink()) << name.toStdString();
        EXPECT_TRUE(keptAside(name)) << name.toStdString();
    }
    EXPECT_EQ(Files::read(atomic), QByteArray("ours"));
    EXPECT_EQ(Files::read(appended), QByteArray("ours"));
    EXPECT_EQ(Files::read(copied), QByteArray("theirs")) << "the content the link led to, in a file of its own";
    EXPECT_EQ(Files::read(root + "/outside"), QByteArray("theirs"));

    ASSERT_EQ(::mkfifo(QFile::encodeName(root + "/pipe").constData(), 0600), 0);
    EXPECT_EQ(Files::openOwn(root + "/pipe", O_APPEND), -1) << "refused at once, not waited on";
}

TEST_F(HelpersTest, SerialQueueRunsInOrderAndSyncWaits) {
    SerialQueue queue("test");
    std::vector<int> seen;
    for (int i = 0; i < 100; ++i) queue.async([&seen, i] { seen.push_back(i); });
    queue.sync([&] { seen.push_back(100); });
    ASSERT_EQ(seen.size(), 101u);
    for (int i = 0; i <= 100; ++i) EXPECT_EQ(seen[size_t(i)], i);
    bool nested = false;
    queue.sync([&] { queue.sync([&] { nested = true; }); });
    EXPECT_TRUE(nested);
}

// A queue with nothing to do holds no thread; the next work starts one again, and order, sync and
// sync from inside hold across the restarts.
TEST_F(HelpersTest, ASerialQueueHoldsNoThreadWhileItHasNothingToDo) {
    SerialQueue queue("test", 0.02);
    EXPECT_FALSE(queue.hasThread()) << "no thread before the first work";
    std::vector<int> seen;
    queue.async([&seen] { seen.push_back(0); });
    queue.drain();
    EXPECT_TRUE(waitFor([&] { return !queue.hasThread(); }, 10)) << "the thread ends once idle";
    EXPECT_FALSE(queue.isCurrent());

    // Work that comes as the thread gives up waiting, again and again.
    for (int i = 1; i <= 200; ++i) {
        queue.async([&seen, i] { seen.push_back(i); });
        if (i % 20 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(19 + i % 3));
    }
    bool inside = false;
    queue.sync([&] { queue.sync([&] { inside = queue.isCurrent(); }); });
    EXPECT_TRUE(inside);
    ASSERT_EQ(seen.size(), 201u);
    for (int i = 0; i <= 200; ++i) EXPECT_EQ(seen[size_t(i)], i);
}

TEST_F(HelpersTest, SettingsReadersKeepTheirDefaultsAndAnnounceChanges) {
    Settings& s = Settings::shared();
    EXPECT_EQ(s.string("hotkey", "shiftCommand"), "shiftCommand");
    EXPECT_TRUE(s.boolean("toolOpensApp", true));
    EXPECT_EQ(s.integer("copySize", 12), 12);
    QSignalSpy spy(&s, &Settings::changed);
    s.set("copySize", 14);
    s.set("copySize", 14);  // unchanged: no second notice
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toString(), "copySize");
    EXPECT_EQ(s.integer("copySize", 12), 14);
    s.set("liveWords", false);
    s.sync();
    s.resetForTests();  // read back from the file
    EXPECT_FALSE(s.boolean("liveWords", true));
    s.set("junk", "abc");
    EXPECT_EQ(s.integer("junk", 7), 7);
}

TEST_F(HelpersTest, ManualClockFiresTimersInDueOrder) {
    ManualClock clock;
    QStringList fired;
    Timer late = Clock::shared().after(0.4, [&] { fired << "late"; });
    Clock::shared().after(0.1, [&] { fired << "early"; });
    Timer gone = Clock::shared().after(0.2, [&] { fired << "cancelled"; });
    int ticks = 0;
    Timer tick = Clock::shared().every(0.15, [&] { ++ticks; });
    gone.cancel();
    const QDateTime start = clock.now();
    clock.advance(0.39);
    EXPECT_EQ(fired, QStringList{"early"});
    EXPECT_TRUE(late.active());
    clock.advance(0.01);
    EXPECT_EQ(fired, (QStringList{"early", "late"}));
    EXPECT_FALSE(late.active());
    EXPECT_EQ(ticks, 2);
    tick.cancel();
    clock.advance(1);
    EXPECT_EQ(ticks, 2);
    EXPECT_EQ(start.msecsTo(clock.now()), 1400);
}
