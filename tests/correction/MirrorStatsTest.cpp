// The score of screen words said: levels, the streak of days, and the file it lives in.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <nlohmann/json.hpp>

#include "core/Clock.h"
#include "core/Files.h"
#include "core/Paths.h"
#include "correction/MirrorStats.h"
#include "support/ManualClock.h"
#include "support/TestHome.h"

namespace {

class MirrorStatsTest : public HomeTest {
protected:
    void SetUp() override {
        HomeTest::SetUp();
        clock.set(QDateTime(QDate(2025, 3, 7), QTime(12, 0)).toUTC());
        path = Paths::file("mirror.json");
    }

    void write(const QByteArray& bytes) { ASSERT_TRUE(Files::writeAtomic(path, bytes)); }
    nlohmann::json saved() const {
        const QByteArray bytes = Files::read(path).value_or(QByteArray());
        return nlohmann::json::parse(bytes.constBegin(), bytes.constEnd(), nullptr, false);
    }
    static QString day(int offset) { return QDate(2025, 3, 7).addDays(offset).toString("yyyy-MM-dd"); }

    ManualClock clock;
    QString path;
};

}  // namespace

TEST_F(MirrorStatsTest, LevelsAreReportedWhenTheTotalMovesIntoAnother) {
    MirrorStats stats(path);
    EXPECT_EQ(stats.add(0), std::nullopt);
    EXPECT_EQ(stats.add(-2), std::nullopt);
    EXPECT_EQ(stats.data().total, 0);
    EXPECT_FALSE(QFile::exists(path));

    EXPECT_EQ(stats.add(8), std::nullopt);
    EXPECT_EQ(stats.add(3), QString("Spotter"));
    EXPECT_EQ(stats.add(3), std::nullopt);
    EXPECT_EQ(stats.data().total, 14);

    MirrorStats fresh(Paths::file("other.json"));
    EXPECT_EQ(fresh.add(300), QString("Mirror Master"));  // levels in between are not reported
}

TEST_F(MirrorStatsTest, TheLevelTable) {
    struct Row {
        int total;
        const char* level;
        std::optional<int> next;
    };
    const Row rows[] = {{-5, "Scout", 0},
                        {0, "Scout", 10},
                        {9, "Scout", 10},
                        {10, "Spotter", 40},
                        {39, "Spotter", 40},
                        {40, "Tracker", 120},
                        {119, "Tracker", 120},
                        {120, "Navigator", 300},
                        {299, "Navigator", 300},
                        {300, "Mirror Master", std::nullopt},
                        {5000, "Mirror Master", std::nullopt}};
    for (const Row& r : rows) {
        EXPECT_EQ(MirrorStats::level(r.total), QString(r.level)) << r.total;
        EXPECT_EQ(MirrorStats::nextThreshold(r.total), r.next) << r.total;
    }
}

TEST_F(MirrorStatsTest, TheStreakCountsDaysEndingTodayOrYesterday) {
    struct Case {
        QList<int> days;  // offsets from today
        int streak;
    };
    const Case cases[] = {{{0, -1, -2}, 3}, {{-1, -2}, 2}, {{0, -2}, 1}, {{-7}, 0}, {{}, 0}, {{0}, 1}};
    for (const Case& c : cases) {
        nlohmann::json days = nlohmann::json::object();
        for (const int d : c.days) days[day(d).toStdString()] = 1;
        write(QByteArray::fromStdString(nlohmann::json{{"total", 5}, {"days", days}}.dump()));
        EXPECT_EQ(MirrorStats(path).streak(), c.streak) << c.days.size();
    }
}

TEST_F(MirrorStatsTest, AddsSaveCompactlyAndSameDayAddsJoin) {
    MirrorStats stats(path);
    stats.add(9);
    clock.advance(3600);
    stats.add(2);
    clock.advance(24 * 3600);
    stats.add(1);
    const QByteArray bytes = Files::read(path).value_or(QByteArray());
    EXPECT_FALSE(bytes.contains('\n'));
    EXPECT_FALSE(bytes.contains(' '));
    const nlohmann::json doc = saved();
    EXPECT_EQ(doc["total"], 12);
    EXPECT_EQ(doc["days"][day(0).toStdString()], 11);
    EXPECT_EQ(doc["days"][day(1).toStdString()], 1);
    EXPECT_EQ(doc["days"].size(), 2u);

    MirrorStats again(path);
    EXPECT_EQ(again.data().total, 12);
    EXPECT_EQ(again.streak(), 2);
}

TEST_F(MirrorStatsTest, AFileMissingAMemberLoadsAsZero) {
    write(R"({"total":40})");
    MirrorStats stats(path);
    EXPECT_EQ(stats.data().total, 0);
    EXPECT_EQ(stats.add(1), std::nullopt);
    const nlohmann::json doc = saved();
    EXPECT_EQ(doc["total"], 1);
    EXPECT_EQ(doc["days"], (nlohmann::json{{day(0).toStdString(), 1}}));
}

TEST_F(MirrorStatsTest, ADamagedFileIsSetAsideNotOverwritten) {
    const char* damaged[] = {"not json", R"({"total":"3","days":{}})", R"({"total":3,"days":{"2025-03-01":"x"}})",
                             R"([1,2])"};
    for (const char* bytes : damaged) {
        TestHome::renew();
        path = Paths::file("mirror.json");
        write(bytes);
        MirrorStats stats(path);
        EXPECT_EQ(stats.data().total, 0) << bytes;
        const QStringList aside = QDir(Paths::dir()).entryList({"mirror.unreadable-*"});
        ASSERT_EQ(aside.size(), 1) << bytes;
        EXPECT_EQ(Files::read(QDir(Paths::dir()).filePath(aside[0])), QByteArray(bytes));
        stats.add(2);
        EXPECT_EQ(saved()["total"], 2);
    }
}
