/*
 * Drives the to-do store through its public calls and checks its lists, its day pages and the JSON
 * it saves. A store built from a path works on that file, while one built from a list starts with
 * those to-dos. Time comes from a hand-moved clock and a fixed London zone, so a test decides what
 * "today" is and when the save delay runs out. Changes reach the disk late, so a test calls
 * settle() or flush() before it reads saved to-dos back.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTimeZone>

#include "core/Files.h"
#include "core/Paths.h"
#include "core/Uuid.h"
#include "support/ManualClock.h"
#include "support/TestHome.h"
#include "todos/TodoDays.h"
#include "todos/TodoStore.h"

namespace {

const QTimeZone london("Europe/London");

QString path() { return Paths::file(QStringLiteral("todos.json")); }
QStringList asideFiles() { return QDir(Paths::dir()).entryList({"todos.unreadable-*.json"}, QDir::Files); }

QStringList texts(const QList<Todo>& list) {
    QStringList out;
    for (const Todo& t : list) out << t.text;
    return out;
}

class TodoStoreTest : public HomeTest {
protected:
    void SetUp() override {
        HomeTest::SetUp();
        TodoDays::setZoneForTests(london);
    }
    void TearDown() override { TodoDays::setZoneForTests(QTimeZone()); }

    // Lets the coalesced write happen and waits for it.
    void settle() {
        // The clock has to move first: waitForWrites does not bring a pending save forward, so
        // before the delay is over there is nothing for it to wait on.
        clock.advance(TodoStore::saveDelay + 0.1);
        TodoStore::waitForWrites();
    }
    // A missing file and one that does not decode both give an empty list, so a test that must
    // tell them apart checks QFile::exists.
    QList<Todo> onDisk() const {
        const auto bytes = Files::read(path());
        if (!bytes) return {};
        return TodoStore::decode(*bytes).value_or(QList<Todo>());
    }
    // Stamps rise by one second per call, and a braced list evaluates its items left to right, so
    // to-dos made inside one are created in the order written. A ticked to-do gets no doneDay
    // unless one is passed.
    Todo make(const QString& text, const QString& day, bool done = false, std::optional<QString> doneDay = {}) {
        created = created.addSecs(1);
        return Todo{Uuid::make(), text, day, done, std::move(doneDay), created};
    }

    // Monday 14 December 2026, 10:00 in London.
    ManualClock clock{QDateTime(QDate(2026, 12, 14), QTime(10, 0), london)};
    QDateTime created = QDateTime(QDate(2026, 12, 1), QTime(9, 0), QTimeZone::utc());
};

// The text is cut at LF, CRLF and U+2028. Bullets and a single trailing full stop or dash go, but
// the dots of "Etc..." stay. "* - *", "To-do:" and "." clean down to nothing and are dropped,
// which leaves six; the repeated "buy milk" is kept.
TEST_F(TodoStoreTest, AddCleansEachLineAndWritesOnce) {
    TodoStore store(path());
    const QString text = QStringLiteral(
        "\u2022 Buy milk.\n- call Anna\r\n\n\u2610 To do: email Sam\u2028Etc...\nbuy milk - \n"
        "to do: call Anna\n* - *\nTo-do:\n.");
    EXPECT_EQ(store.add(text, QStringLiteral("2026-12-14")), 6);
    const QStringList want{"Buy milk", "Call Anna", "Email Sam", "Etc...", "Buy milk", "To do: call Anna"};
    EXPECT_EQ(texts(store.items()), want);
    for (const Todo& t : store.items()) {
        EXPECT_EQ(t.day, "2026-12-14");
        EXPECT_FALSE(t.done);
        EXPECT_FALSE(t.doneDay);
        EXPECT_EQ(t.created, clock.now());
    }
    EXPECT_FALSE(QFile::exists(path()));  // not yet: the write waits for a pause
    settle();
    EXPECT_EQ(onDisk(), store.items());
}

TEST_F(TodoStoreTest, NothingToAddWritesNothing) {
    TodoStore store(path());
    EXPECT_EQ(store.add(QStringLiteral(" \n\u2022\n * - * \n."), QStringLiteral("2026-12-14")), 0);
    settle();
    EXPECT_FALSE(QFile::exists(path()));
}

TEST_F(TodoStoreTest, TypingInARowIsWrittenOnceAfterAPauseAndAtQuit) {
    TodoStore store(path());
    store.add(QStringLiteral("w"), TodoDays::today());
    const QUuid id = store.items().first().id;
    for (const char* typed : {"wa", "wat", "wate", "water"}) {
        clock.advance(0.1);
        store.edit(id, QString::fromLatin1(typed));
    }
    // The four edits moved the clock 0.4 seconds in all, too little for the save to fall due, and
    // waiting does not force it.
    TodoStore::waitForWrites();
    EXPECT_FALSE(QFile::exists(path()));
    store.flush();  // at quit nothing pending is lost
    EXPECT_EQ(texts(onDisk()), QStringList{"water"});
}

// Unlike add, an edit leaves the first letter as typed. Editing down to blanks deletes the to-do,
// and an unknown id changes nothing.
TEST_F(TodoStoreTest, EditTrimsKeepsCaseAndRemovesWhenBlank) {
    TodoStore store(QList<Todo>{make("Buy milk", "2026-12-14"), make("Call Anna", "2026-12-14")});
    const QUuid first = store.items()[0].id, second = store.items()[1].id;
    store.edit(first, QStringLiteral("  buy oat milk\t"));
    EXPECT_EQ(store.items()[0].text, "buy oat milk");
    store.edit(second, QStringLiteral(" \t "));
    EXPECT_EQ(texts(store.items()), QStringList{"buy oat milk"});
    store.edit(QUuid::createUuid(), QStringLiteral("ignored"));
    EXPECT_EQ(store.items().size(), 1);
}

TEST_F(TodoStoreTest, TodaysPageCarriesEarlierDaysTickedToday) {
    TodoStore store(QList<Todo>{make("Today one", "2026-12-14"), make("Last Monday", "2026-12-07"),
                                make("Today two", "2026-12-14"), make("Monday open", "2026-12-07"),
                                make("Tomorrow", "2026-12-15")});
    // Ticking on the 14th sets doneDay to that day, so "Last Monday" shows on its own page and on
    // today's, where it comes first although it was created after "Today one".
    store.toggle(store.items()[1].id);
    EXPECT_EQ(texts(store.page("2026-12-14")), (QStringList{"Last Monday", "Today one", "Today two"}));
    EXPECT_EQ(texts(store.page("2026-12-07")), (QStringList{"Last Monday", "Monday open"}));
    // Three to-dos are on this page, but the ticked one is not counted as left.
    EXPECT_EQ(store.left("2026-12-14"), 2);
    EXPECT_EQ(texts(store.backlog()), QStringList{"Monday open"});
    EXPECT_EQ(store.left("2026-12-15"), 1);
}

TEST_F(TodoStoreTest, PagesOrderByCreationNotByPlace) {
    Todo second = make("Second", "2026-12-16"), first = make("First", "2026-12-16");
    // After the swap the to-do listed first has the later stamp, so a page in list order would
    // fail. In the backlog the day outranks the stamp: "Older" was created after "Old" but belongs
    // to an earlier day.
    std::swap(second.created, first.created);
    TodoStore store(QList<Todo>{second, first, make("Old", "2026-12-01"), make("Older", "2026-11-20")});
    EXPECT_EQ(texts(store.page("2026-12-16")), (QStringList{"First", "Second"}));
    EXPECT_EQ(texts(store.backlog()), (QStringList{"Older", "Old"}));  // earliest day first
}

TEST_F(TodoStoreTest, ToggleTwiceLeavesItUntickedWithoutADay) {
    TodoStore store(QList<Todo>{make("Buy milk", "2026-12-14")});
    const QUuid id = store.items()[0].id;
    store.toggle(id);
    EXPECT_TRUE(store.items()[0].done);
    EXPECT_EQ(store.items()[0].doneDay, "2026-12-14");
    store.toggle(id);
    EXPECT_FALSE(store.items()[0].done);
    EXPECT_FALSE(store.items()[0].doneDay);
}

// Counted from 14 December, 30 November is 14 days back and stays, while 29 November is 15 and
// goes. The tick without a doneDay goes too; its own day is 43 days back.
TEST_F(TodoStoreTest, TickedToDosGoTwoWeeksAfterTheirDayOpenOnesNever) {
    TodoStore store(QList<Todo>{make("Fourteen", "2026-11-20", true, "2026-11-30"),
                                make("Fifteen", "2026-11-20", true, "2026-11-29"),
                                make("Undated tick", "2026-11-01", true), make("Three months", "2026-09-14")});
    EXPECT_EQ(store.items().size(), 4);  // nothing goes before a change
    // The id matches nothing, yet the call counts as a change, and that sets off the sweep.
    store.remove(QUuid::createUuid());
    EXPECT_EQ(texts(store.items()), (QStringList{"Fourteen", "Three months"}));
    EXPECT_EQ(texts(store.backlog()), QStringList{"Three months"});
}

// With an unknown id, move, toggle and edit schedule no save. clearTicked, remove and moveBacklog
// save even when the list is empty. The file's existence is the evidence, so it is deleted before
// the next call is checked.
TEST_F(TodoStoreTest, ChangesThatMissWriteNothingButRemoveAndClearDo) {
    {
        TodoStore store(path());
        store.move(QUuid::createUuid(), "2026-12-15");
        store.toggle(QUuid::createUuid());
        store.edit(QUuid::createUuid(), "x");
        settle();
        EXPECT_FALSE(QFile::exists(path()));
        store.clearTicked("2026-12-14");
        settle();
        EXPECT_TRUE(QFile::exists(path()));
    }
    QFile::remove(path());
    TodoStore store(path());
    store.remove(QUuid::createUuid());
    settle();
    EXPECT_TRUE(QFile::exists(path()));
    QFile::remove(path());
    store.moveBacklog("2026-12-14");
    settle();
    EXPECT_TRUE(QFile::exists(path()));
}

TEST_F(TodoStoreTest, MoveClearAndMoveBacklog) {
    TodoStore store(QList<Todo>{make("Mon", "2026-12-07"), make("Tue", "2026-12-08"),
                                make("Ticked today", "2026-12-14"), make("Open today", "2026-12-14")});
    store.toggle(store.items()[2].id);
    store.move(store.items()[0].id, "2026-12-20");
    EXPECT_EQ(texts(store.page("2026-12-20")), QStringList{"Mon"});
    // "Mon" now sits on a coming day and has left the backlog, so "Tue" is the one to-do this
    // moves.
    store.moveBacklog(TodoDays::tomorrow());
    EXPECT_TRUE(store.backlog().isEmpty());
    EXPECT_EQ(texts(store.page("2026-12-15")), QStringList{"Tue"});
    store.clearTicked("2026-12-14");
    EXPECT_EQ(texts(store.page("2026-12-14")), QStringList{"Open today"});
    EXPECT_EQ(store.items().size(), 3);
}

TEST_F(TodoStoreTest, RoundTripKeepsFractionalSecondsAndReadsNullDoneDay) {
    Todo t = make("Buy milk", "2026-12-14", true, "2026-12-14");
    t.created = QDateTime(QDate(2026, 12, 14), QTime(9, 30, 12, 345), QTimeZone::utc());
    const QList<Todo> list{t, make("Call Anna", "2026-12-15")};
    const QByteArray bytes = TodoStore::encode(list);
    EXPECT_FALSE(bytes.contains('\n'));
    EXPECT_EQ(TodoStore::decode(bytes), list);
    EXPECT_EQ(TodoStore::encode({}), "[]");

    const QByteArray written = R"([{"id":"a0b1c2d3-e4f5-4a6b-8c7d-9e0f1a2b3c4d","text":"Walk","day":"2026-12-14",)"
                               R"("done":false,"doneDay":null,"created":787400000.25,"extra":1}])";
    const auto read = TodoStore::decode(written);
    ASSERT_TRUE(read);
    ASSERT_EQ(read->size(), 1);
    EXPECT_FALSE(read->first().doneDay);
    EXPECT_EQ(Uuid::text(read->first().id), "A0B1C2D3-E4F5-4A6B-8C7D-9E0F1A2B3C4D");
    // created counts seconds from a base 978307200000 ms after the Unix epoch, so 787400000.25
    // adds 787400000250 ms to it.
    EXPECT_EQ(read->first().created.toMSecsSinceEpoch(), 978307200000LL + 787400000250LL);
}

// One bad element must refuse the whole text. Skipping it would give an empty list, which looks
// like a successful read and would let the next save replace the user's file.
TEST_F(TodoStoreTest, DecodeRefusesAnyIncompleteElement) {
    const char* bad[] = {
        R"({"id":"A0B1C2D3-E4F5-4A6B-8C7D-9E0F1A2B3C4D"})",
        R"([{"id":"A0B1C2D3-E4F5-4A6B-8C7D-9E0F1A2B3C4D","text":"x","day":"2026-12-14","done":false}])",
        R"([{"id":"not-a-uuid","text":"x","day":"2026-12-14","done":false,"created":1}])",
        R"([{"id":"A0B1C2D3-E4F5-4A6B-8C7D-9E0F1A2B3C4D","text":"x","day":"2026-12-14","done":0,"created":1}])",
        R"([{"id":"A0B1C2D3-E4F5-4A6B-8C7D-9E0F1A2B3C4D","text":"x","day":"2026-12-14","done":false,"created":"2026-12-14T10:00:00Z"}])",
        R"([{"ID":"A0B1C2D3-E4F5-4A6B-8C7D-9E0F1A2B3C4D","text":"x","day":"2026-12-14","done":false,"created":1}])",
        "[1]",
        "[",
    };
    for (const char* b : bad) EXPECT_FALSE(TodoStore::decode(QByteArray(b))) << b;
}

TEST_F(TodoStoreTest, AnUnreadableFileIsSetAsideBeforeTheListIsSaved) {
    const QByteArray kept = R"([{"id":"A0B1C2D3-E4F5-4A6B-8C7D-9E0F1A2B3C4D","text":"x","day":"2026-12-14",)"
                            R"("done":false,"created":"yesterday"}])";
    ASSERT_TRUE(Files::writeAtomic(path(), kept));
    // Opening the store already sets the refused file aside under another name, byte for byte, so
    // the save further down cannot overwrite the one copy.
    TodoStore store(path());
    EXPECT_TRUE(store.items().isEmpty());
    const QStringList aside = asideFiles();
    ASSERT_EQ(aside.size(), 1);
    EXPECT_EQ(Files::read(Paths::dir() + "/" + aside.first()), kept);
    store.add(QStringLiteral("Fresh"), TodoDays::today());
    settle();
    EXPECT_EQ(texts(onDisk()), QStringList{"Fresh"});
    EXPECT_EQ(TestHome::logLinesStarting("todos.json").size(), 1);
}

TEST_F(TodoStoreTest, AFileSavedEarlierLoadsBack) {
    {
        TodoStore store(path());
        store.add(QStringLiteral("Buy milk\nCall Anna"), TodoDays::tomorrow());
        store.toggle(store.items()[1].id);
        // The clock never passes the save delay here, so without this the second store would find
        // no file.
        store.flush();
    }
    TodoStore again(path());
    ASSERT_EQ(again.items().size(), 2);
    EXPECT_EQ(again.items()[1].doneDay, "2026-12-14");
    EXPECT_EQ(again.items()[0].day, "2026-12-15");
}

// Adding 24 hours would give the wrong day at both changes: from 23:30 on 28 March it lands at
// 00:30 on the 30th, and from 00:30 on 25 October at 23:30 the same day.
TEST_F(TodoStoreTest, DaysAcrossTheClockChanges) {
    // 23:30 on the evening before the clocks go forward: the next day is Sunday, not Monday.
    clock.set(QDateTime(QDate(2026, 3, 28), QTime(23, 30), london));
    EXPECT_EQ(TodoDays::today(), "2026-03-28");
    EXPECT_EQ(TodoDays::tomorrow(), "2026-03-29");
    TodoStore store(QList<Todo>{make("Old", "2026-03-20")});
    store.moveBacklog(TodoDays::tomorrow());
    EXPECT_EQ(texts(store.page("2026-03-29")), QStringList{"Old"});
    // Just after midnight on the day they go back, tomorrow is the next day, not the same one.
    clock.set(QDateTime(QDate(2026, 10, 25), QTime(0, 30), london));
    EXPECT_EQ(TodoDays::tomorrow(), "2026-10-26");
    // Ticked at half past midnight in summer: that day, though in UTC it is still the day before.
    clock.set(QDateTime(QDate(2026, 6, 1), QTime(0, 30), london));
    TodoStore june(QList<Todo>{make("Late", "2026-06-01")});
    june.toggle(june.items()[0].id);
    EXPECT_EQ(june.items()[0].doneDay, "2026-06-01");
}

}  // namespace
