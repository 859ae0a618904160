#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include "core/Files.h"
#include "core/Log.h"
#include "core/Paths.h"
#include "support/ManualClock.h"
#include "support/TestHome.h"

namespace {
QString logFile() { return Paths::file("parlune.log"); }
QString oldLog() { return Paths::file("parlune.old.log"); }
QByteArray readAll(const QString& path) { return Files::read(path).value_or(QByteArray()); }
}  // namespace

using LogTest = HomeTest;

TEST_F(LogTest, DataFolderIsPrivateAndUnderXdgDataHome) {
    EXPECT_EQ(Paths::dir(), TestHome::root() + "/data/Parlune");
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(Paths::dir()).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_TRUE(QFileInfo(Paths::audio()).isDir());
    EXPECT_EQ(QFileInfo(Paths::historyReadable()).fileName(), "Parlune history.md");
}

TEST_F(LogTest, LineIsStampOfTheCallThenMessage) {
    ManualClock clock(QDateTime(QDate(2026, 12, 14), QTime(14, 54, 18), QTimeZone::utc()));
    slog("talk key: down");
    clock.advance(5);
    slog("two\nlines");
    SLog::flush();
    EXPECT_EQ(readAll(logFile()), "2026-12-14T14:54:18Z talk key: down\n2026-12-14T14:54:23Z two\\nlines\n");
}

TEST_F(LogTest, EveryMessageStaysOnItsOwnLine) {
    struct Case {
        QString message, written;
    };
    const QList<Case> cases = {
        {"plain words · ünïcode", "plain words · ünïcode"},
        {"a\r\nb\tc", "a\\r\\nb\\tc"},
        {QString("nul") + QChar(0) + "esc\x1b[31m", "nul\\x00esc\\x1b[31m"},
        {QString("del") + QChar(0x7f) + QChar(0x85), "del\\x7f\\x85"},
        {QString("sep") + QChar(0x2028) + QChar(0x2029), "sep\\u2028\\u2029"},
        {"a\\nb", "a\\nb"},  // a backslash the message had stays as it was
    };
    for (const Case& c : cases) slog(c.message);
    QStringList written;
    for (const Case& c : cases) written << c.written;
    EXPECT_EQ(TestHome::logLines(), written);
    // A name refused from an index, written raw, would forge a line of its own.
    EXPECT_FALSE(Files::inside(Paths::dir(), "../evil\nFAKE LOG LINE", "meetings"));
    const QStringList lines = TestHome::logLines();
    ASSERT_EQ(lines.size(), cases.size() + 1);
    EXPECT_TRUE(lines.back().endsWith("../evil\\nFAKE LOG LINE")) << lines.back().toStdString();
}

TEST_F(LogTest, LinesFromManyThreadsNeverInterleave) {
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < 200; ++i) slog(QString("t%1 line %2").arg(t).arg(i));
        });
    for (auto& t : threads) t.join();
    const QStringList lines = TestHome::logLines();
    ASSERT_EQ(lines.size(), 1600);
    for (int t = 0; t < 8; ++t) {
        int next = 0;
        for (const QString& line : lines)
            if (line.startsWith(QString("t%1 ").arg(t))) {
                EXPECT_EQ(line, QString("t%1 line %2").arg(t).arg(next++));
            }
        EXPECT_EQ(next, 200);
    }
}

TEST_F(LogTest, RotatesOnlyAboveTheLimitAndOncePerRun) {
    struct Case {
        qint64 size;
        bool rotates;
    };
    for (const Case& c : {Case{2'000'000, false}, Case{2'000'001, true}}) {
        TestHome::renew();
        ASSERT_TRUE(Files::writeAtomic(oldLog(), "earlier old log"));
        ASSERT_TRUE(Files::writeAtomic(logFile(), QByteArray(c.size, 'x')));
        slog("first");
        SLog::flush();
        if (c.rotates) {
            EXPECT_EQ(QFileInfo(oldLog()).size(), c.size);
            EXPECT_TRUE(readAll(logFile()).endsWith(" first\n"));
            EXPECT_LT(QFileInfo(logFile()).size(), 100);
        } else {
            EXPECT_EQ(readAll(oldLog()), "earlier old log");
            EXPECT_EQ(QFileInfo(logFile()).size(), c.size + 27);
        }
    }
    // Growing past the limit during the run does not rotate.
    QFile(logFile()).resize(3'000'000);
    SLog::resetForTests();  // reopen, as the handle was resized under it
    slog("after");
    SLog::flush();
    EXPECT_TRUE(QFile::exists(oldLog()));
}

TEST_F(LogTest, KeepsGoingWhenTheFolderIsUnwritable) {
    // A plain file standing where the data folder should be: no log can be created in it, whoever we
    // are (permission bits would not stop root).
    const QString folder = Paths::dir();
    const QString away = folder + ".away";
    ASSERT_TRUE(QDir().rename(folder, away));
    ASSERT_TRUE(Files::writeAtomic(folder, "not a folder"));
    slog("dropped");
    SLog::flush();
    ASSERT_TRUE(QFile::remove(folder));
    ASSERT_TRUE(QDir().rename(away, folder));
    slog("kept");
    SLog::flush();
    const QByteArray log = readAll(logFile());
    EXPECT_TRUE(log.endsWith(" kept\n")) << log.constData();
    EXPECT_FALSE(log.contains("dropped"));
}

TEST_F(LogTest, UnwritableLogFileDropsLinesWithoutStopping) {
    // A folder where the log file should be: it can never be opened, whoever we are.
    QDir().mkpath(logFile());
    for (int i = 0; i < 10; ++i) slog("lost");
    SLog::flush();
    EXPECT_TRUE(QFileInfo(logFile()).isDir());
}

TEST_F(LogTest, SetAsideKeepsTheBytesUnderADatedName) {
    ManualClock clock(QDateTime(QDate(2026, 12, 14), QTime(14, 54, 18), QTimeZone::utc()));
    ASSERT_TRUE(Files::writeAtomic(Paths::captures(), "{broken"));
    EXPECT_TRUE(Paths::setAside(Paths::captures()));
    const QString stamp = clock.now().toLocalTime().toString("yyyy-MM-dd-HHmmss");
    const QString kept = Paths::file("captures.unreadable-" + stamp + ".json");
    EXPECT_EQ(readAll(kept), "{broken");
    EXPECT_FALSE(QFile::exists(Paths::captures()));
    EXPECT_TRUE(TestHome::logLines().contains("captures.json wouldn't read; kept it as captures.unreadable-" + stamp +
                                              ".json"));
    const int before = TestHome::logLines().size();
    EXPECT_TRUE(Paths::setAside(Paths::words()));  // nothing there: nothing moved, nothing logged
    EXPECT_EQ(TestHome::logLines().size(), before);
}
