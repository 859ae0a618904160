#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QFile>
#include <QTimeZone>
#include <atomic>
#include <cstring>
#include <functional>
#include <thread>

#include "core/Files.h"
#include "core/Paths.h"
#include "core/Uuid.h"
#include "meetings/MeetingAsk.h"
#include "meetings/MeetingIndex.h"
#include "meetings/MeetingStore.h"
#include "support/TestHome.h"
#include "support/WaitFor.h"

namespace {

const QDateTime monday(QDate(2026, 12, 14), QTime(14, 54, 18), QTimeZone::utc());

Meeting meeting(const QString& title, int daysBack, const QStringList& lines, const QString& them = {}) {
    Meeting m;
    m.id = Uuid::make();
    m.title = title;
    m.start = monday.addDays(-daysBack);
    m.seconds = 600;
    m.app = "Zoom";
    m.status = "done";
    double at = 0;
    for (const QString& l : lines) {
        m.segments << Segment{Uuid::make(), m.segments.size() % 2 ? "Them" : "You", at, l};
        at += 12.5;
    }
    if (!them.isEmpty()) m.them = them;
    return m;
}

// A few meetings with notes, names, long and short transcripts, and one that is never searched.
QList<Meeting> someMeetings() {
    QStringList long_;
    for (int i = 0; i < 40; ++i)
        long_ << QStringLiteral("line %1 about the budget, the launch and the deck for the client").arg(i);
    Meeting a = meeting("Budget review", 1, long_, "Sam Lee, Priya");
    a.summary = "The budget is short by a fifth.";
    a.decisions = {"Cut the travel line"};
    a.actions = {"Priya: send the numbers"};
    Meeting b = meeting("Launch", 8, {"launch on friday", "the invoice went out", "Ĉu la kafejo? café"});
    Meeting c = meeting("Hiring", 40, {"we talked to three people", "samples of their work"}, "Anna");
    c.keyPoints = {"Two strong people"};
    Meeting silent = meeting("Silent", 2, {});
    return {a, b, c, silent};
}

const char* const questions[] = {"What did we decide about the budget?",
                                 "What did Sam say about the deck?",
                                 "invoice",
                                 "what happened last week",
                                 "Who's waiting on me?",
                                 "café samples"};

// Everything a caller sees of a ranking.
void expectSameRanking(const MeetingAsk::Ranked& x, const MeetingAsk::Ranked& y, const char* question) {
    EXPECT_EQ(x.searched, y.searched) << question;
    ASSERT_EQ(x.picked.size(), y.picked.size()) << question;
    for (qsizetype i = 0; i < x.picked.size(); ++i) {
        const MeetingAsk::Passage& p = x.picked[i];
        const MeetingAsk::Passage& q = y.picked[i];
        EXPECT_EQ(*p.meeting, *q.meeting) << question << " #" << i;
        EXPECT_EQ(p.segmentID, q.segmentID) << question << " #" << i;
        EXPECT_EQ(p.at, q.at) << question << " #" << i;
        EXPECT_EQ(p.text(), q.text()) << question << " #" << i;
        EXPECT_EQ(p.score, q.score) << question << " #" << i;  // exactly: the same sums in the same order
    }
}

std::vector<MeetingAsk::Ranked> freshRankings(const QList<Meeting>& meetings) {
    std::vector<MeetingAsk::Ranked> out;
    for (const char* q : questions) {
        MeetingAsk::forget();
        out.push_back(MeetingAsk::rank(q, meetings, monday));
    }
    return out;
}

class MeetingIndexTest : public HomeTest {
protected:
    void SetUp() override {
        HomeTest::SetUp();
        ::setenv("TZ", "UTC", 1);
        ::tzset();
        MeetingAsk::forget();
    }
    void TearDown() override { MeetingAsk::forget(); }

    QString storePath() const { return Paths::file("meetings.json"); }
    QString indexPath() const { return Paths::file("meetings-index.bin"); }

    // A launch: a new store on the files and its index read, as the program does at start.
    struct Launch {
        std::unique_ptr<MeetingStore> store;
        std::unique_ptr<MeetingIndex> index;
    };
    Launch launch() {
        MeetingStore::waitForWrites();
        MeetingAsk::forget();
        Launch l;
        l.store = std::make_unique<MeetingStore>(storePath(), Paths::file("meetings"));
        l.index = std::make_unique<MeetingIndex>(*l.store, indexPath());
        l.index->start();
        l.index->waitForWork();
        return l;
    }
    // What the index file holds for `meetings`, read into a fresh run.
    std::optional<MeetingAsk::IndexRead> readFile(const QList<Meeting>& meetings) {
        MeetingAsk::forget();
        return MeetingAsk::readIndex(Files::read(indexPath()).value_or(QByteArray()), meetings);
    }
};

TEST_F(MeetingIndexTest, AnAnswerFromASavedIndexIsTheAnswerOfAFreshBuild) {
    const QList<Meeting> meetings = someMeetings();
    const auto fresh = freshRankings(meetings);
    MeetingAsk::forget();
    const QByteArray bytes = MeetingAsk::indexBytes(meetings);

    // Read into a fresh run, and into one that numbered other words first (a question came before it).
    const std::pair<const char*, std::function<void()>> before[] = {
        {"fresh run", [] {}},
        {"words numbered before",
         [] {
             MeetingAsk::rank("zebra budget yak deck", {meeting("Other", 3, {"zebra yak", "deck of cards"})}, monday);
         }},
    };
    for (const auto& [name, run] : before) {
        MeetingAsk::forget();
        run();
        const auto read = MeetingAsk::readIndex(bytes, meetings);
        ASSERT_TRUE(read) << name;
        EXPECT_EQ(read->taken, 3) << name;  // the silent meeting has no passages
        EXPECT_EQ(read->missing, 0) << name;
        EXPECT_EQ(read->extra, 0) << name;
        for (size_t i = 0; i < std::size(questions); ++i)
            expectSameRanking(MeetingAsk::rank(questions[i], meetings, monday), fresh[i], questions[i]);
    }
}

TEST_F(MeetingIndexTest, AMeetingAddedEditedOrDeletedAfterTheIndexWasSavedIsSeen) {
    const QList<Meeting> original = someMeetings();
    ASSERT_TRUE(Files::writeAtomic(storePath(), MeetingFile::encode(original)));
    launch();  // makes and writes the index
    ASSERT_TRUE(readFile(original));
    EXPECT_EQ(readFile(original)->missing, 0);

    // meetings.json changed behind the index's back (the program stopped before it wrote the index).
    const std::pair<const char*, std::function<void(QList<Meeting>&)>> changes[] = {
        {"added", [](QList<Meeting>& l) { l.prepend(meeting("Vendor", 0, {"the walrus contract is signed"})); }},
        {"line edited", [](QList<Meeting>& l) { l[1].segments[1].text = "the walrus invoice went out"; }},
        {"people edited", [](QList<Meeting>& l) { l[0].them = "Walrus Jones"; }},
        {"notes edited", [](QList<Meeting>& l) { l[2].keyPoints = {"A walrus applied"}; }},
        {"deleted", [](QList<Meeting>& l) { l.removeAt(0); }},
    };
    for (const auto& [name, change] : changes) {
        QList<Meeting> now = original;
        change(now);
        ASSERT_TRUE(Files::writeAtomic(storePath(), MeetingFile::encode(now)));
        const Launch l = launch();
        const QList<Meeting> loaded = l.store->meetings();
        for (const char* q : {"walrus", "What did Walrus say about the budget?", "budget"}) {
            const auto fromIndex = MeetingAsk::rank(q, loaded, monday);
            MeetingAsk::forget();
            expectSameRanking(fromIndex, MeetingAsk::rank(q, loaded, monday), name);
        }
        // The file was brought up to date, and holds nothing of the meetings as they were.
        const auto read = readFile(loaded);
        ASSERT_TRUE(read) << name;
        EXPECT_EQ(read->missing, 0) << name;
        EXPECT_EQ(read->extra, 0) << name;
        // Back to the original for the next case.
        ASSERT_TRUE(Files::writeAtomic(storePath(), MeetingFile::encode(original)));
        launch();
    }
}

TEST_F(MeetingIndexTest, AChangeInTheStoreIsWrittenToTheIndexOnceTheStoreIsQuiet) {
    QList<Meeting> meetings = someMeetings();
    ASSERT_TRUE(Files::writeAtomic(storePath(), MeetingFile::encode(meetings)));
    Launch l = launch();
    l.index->setQuiet(0);
    const Meeting added = meeting("Vendor", 0, {"the walrus contract is signed"});
    l.store->add(added);
    l.store->update(meetings[1].id, [](Meeting& m) { m.title = "Walrus launch"; });
    l.store->remove(meetings[2].id);
    const QList<Meeting> now = l.store->meetings();
    ASSERT_TRUE(waitServing([&] {
        l.index->waitForWork();
        const auto read = readFile(now);
        return read && read->missing == 0 && read->extra == 0;
    }));
    EXPECT_EQ(readFile(now)->taken, 3);
}

// A meeting's status, length and tracks change often while it is processed; none of them is in the index.
TEST_F(MeetingIndexTest, AChangeThatLeavesEveryMeetingsWordsAsTheyWereWritesNothing) {
    const QList<Meeting> meetings = someMeetings();
    ASSERT_TRUE(Files::writeAtomic(storePath(), MeetingFile::encode(meetings)));
    Launch l = launch();
    l.index->setQuiet(0);
    ASSERT_TRUE(QFile::remove(indexPath()));
    l.store->update(meetings[0].id, [](Meeting& m) {
        m.seconds += 1;
        m.status = "interrupted";
        m.meFile.reset();
    });
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    l.index->waitForWork();
    EXPECT_FALSE(QFile::exists(indexPath()));

    l.store->update(meetings[0].id, [](Meeting& m) { m.summary = "Walrus."; });
    EXPECT_TRUE(waitServing([&] {
        l.index->waitForWork();
        return QFile::exists(indexPath());
    }));
}

TEST_F(MeetingIndexTest, ADamagedOrForeignIndexIsMadeAgainNotTrustedAndLoggedOnce) {
    const QList<Meeting> meetings = someMeetings();
    ASSERT_TRUE(Files::writeAtomic(storePath(), MeetingFile::encode(meetings)));
    launch();
    const QByteArray good = Files::read(indexPath()).value_or(QByteArray());
    ASSERT_GT(good.size(), 64);
    const auto flipped = [&](qsizetype at) {
        QByteArray b = good;
        b[at] = char(b[at] ^ 0x20);
        return b;
    };
    const std::pair<const char*, QByteArray> cases[] = {
        {"empty", QByteArray()},
        {"cut short", good.left(good.size() - 7)},
        {"cut inside the header", good.left(20)},
        {"a byte changed in the body", flipped(good.size() / 2)},
        // Well formed, but every "budget" of the meetings would read as another word.
        {"a word changed", flipped(good.indexOf(QByteArray(reinterpret_cast<const char*>(u"budget"), 12)))},
        {"a byte changed in the last posting", flipped(good.size() - 3)},
        {"another version", flipped(8)},
        {"a byte added", good + 'x'},
        {"not an index", MeetingFile::encode(meetings)},
    };
    const auto fresh = freshRankings(meetings);
    for (const auto& [name, bytes] : cases) {
        MeetingAsk::forget();
        EXPECT_FALSE(MeetingAsk::readIndex(bytes, meetings)) << name;

        TestHome::renew();
        ASSERT_TRUE(Files::writeAtomic(storePath(), MeetingFile::encode(meetings)));
        ASSERT_TRUE(Files::writeAtomic(indexPath(), bytes));
        const Launch l = launch();
        EXPECT_EQ(TestHome::logLinesStarting("meetings: the question index").size(), 1) << name;
        for (size_t i = 0; i < std::size(questions); ++i)
            expectSameRanking(MeetingAsk::rank(questions[i], l.store->meetings(), monday), fresh[i], name);
        // Made again whole.
        EXPECT_TRUE(Files::read(indexPath()).value_or(QByteArray()) == good) << name;
    }
}

// A large file where the index goes is judged by its header and its size, never read whole.
TEST_F(MeetingIndexTest, AFileTooLargeForItsMeetingsOrLargerThanItsHeaderSaysIsNeverRead) {
    const QList<Meeting> meetings = someMeetings();
    ASSERT_TRUE(Files::writeAtomic(storePath(), MeetingFile::encode(meetings)));
    launch();
    const QByteArray good = Files::read(indexPath()).value_or(QByteArray());
    ASSERT_GT(good.size(), MeetingAsk::indexHeaderSize);
    constexpr qint64 large = 1LL << 30;  // sparse: no room on the disk, a gigabyte of memory when read
    QByteArray claimsLarge = good.left(MeetingAsk::indexHeaderSize);
    const quint64 body = quint64(large - MeetingAsk::indexHeaderSize);
    std::memcpy(claimsLarge.data() + 16, &body, sizeof body);  // the header's size of the body
    const std::pair<const char*, QByteArray> cases[] = {
        {"zeros", QByteArray()},
        {"a header that says a size no index of these meetings can take", claimsLarge},
        {"a sound index, and more after it", good},
    };
    const auto peak = [] {
        rusage use{};
        ::getrusage(RUSAGE_SELF, &use);
        return qint64(use.ru_maxrss) * 1024;
    };
    for (const auto& [name, start] : cases) {
        TestHome::renew();
        ASSERT_TRUE(Files::writeAtomic(storePath(), MeetingFile::encode(meetings)));
        ASSERT_TRUE(Files::writeAtomic(indexPath(), start));
        ASSERT_EQ(::truncate(QFile::encodeName(indexPath()).constData(), large), 0);
        const qint64 before = peak();
        launch();
        EXPECT_LT(peak() - before, large / 4) << name << ": read whole";
        EXPECT_EQ(TestHome::logLinesStarting("meetings: the question index").size(), 1) << name;
        EXPECT_TRUE(Files::read(indexPath()).value_or(QByteArray()) == good) << name << ": made again";
    }
}

// An index made for other meetings under the same ids (a store restored from elsewhere) is not taken.
TEST_F(MeetingIndexTest, AnIndexOfOtherWordsUnderTheSameIdsIsNotTaken) {
    const QList<Meeting> meetings = someMeetings();
    QList<Meeting> other = meetings;
    for (Meeting& m : other)
        for (Segment& s : m.segments) s.text = "walrus";
    MeetingAsk::forget();
    const QByteArray bytes = MeetingAsk::indexBytes(other);
    MeetingAsk::forget();
    const auto read = MeetingAsk::readIndex(bytes, meetings);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->taken, 0);
    EXPECT_EQ(read->missing, 3);
    EXPECT_EQ(read->extra, 3);
    for (const auto& p : MeetingAsk::rank("walrus", meetings, monday).picked) EXPECT_FALSE(p.text().contains("walrus"));
}

// While an index file is being read, a question waits for it instead of making every passage itself.
TEST_F(MeetingIndexTest, AQuestionAskedWhileTheFileIsReadWaitsForIt) {
    const QList<Meeting> meetings = someMeetings();
    MeetingAsk::forget();
    std::shared_ptr<void> coming = MeetingAsk::indexComing();  // as the index's thread holds it while reading
    std::atomic<bool> answered = false;
    std::thread question([&] {
        MeetingAsk::rank("budget", meetings, monday);
        answered = true;
    });
    EXPECT_FALSE(waitFor([&] { return answered.load(); }, 0.5));
    coming.reset();
    question.join();
    EXPECT_TRUE(answered);
}

// A pipe where the index goes would hold the read, and every question after it, for as long as nobody
// writes to it: it is not read, and the index is made again in a file of its own.
TEST_F(MeetingIndexTest, APipeWhereTheFileGoesIsNotWaitedOn) {
    const QList<Meeting> meetings = someMeetings();
    ASSERT_TRUE(Files::writeAtomic(storePath(), MeetingFile::encode(meetings)));
    ASSERT_EQ(::mkfifo(QFile::encodeName(indexPath()).constData(), 0600), 0);
    const Launch l = launch();  // returns: nobody ever writes to the pipe
    EXPECT_FALSE(MeetingAsk::rank("budget", l.store->meetings(), monday).picked.isEmpty());
    EXPECT_EQ(TestHome::logLinesStarting("meetings: the question index").size(), 1);
    l.index->stop();
    struct stat st {};
    ASSERT_EQ(::lstat(QFile::encodeName(indexPath()).constData(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_TRUE(readFile(meetings));
}

}  // namespace
