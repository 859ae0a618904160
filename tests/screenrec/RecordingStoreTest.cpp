/*
 * Checks how the store keeps its list of recordings in memory and in the index file,
 * recordings.json. Most tests build a store of their own on the test home's folder, change it, and
 * then read the index as text or load it with a second store. Others write the index by hand
 * first, to see how a store takes unfinished, damaged or hostile records. Changes made on another
 * thread are applied by the event loop, so the test for them has to serve the loop before it sees
 * them.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTimeZone>
#include <thread>

#include "core/Files.h"
#include "core/Iso8601.h"
#include "core/Uuid.h"
#include "screenrec/RecordingStore.h"
#include "support/TestHome.h"
#include "support/WaitFor.h"

namespace {

QString indexPath() { return QDir(RecordingStore::dir()).filePath(QStringLiteral("recordings.json")); }

// Fills the optional fields too, and gives one step a picture and the other neither picture nor
// text, so both forms pass through the index. The id is new on each call.
ScreenRecording record(const QString& folder, const QString& status = RecordingStatus::done) {
    ScreenRecording r;
    r.id = Uuid::make();
    r.title = QStringLiteral("Recording in Files");
    // The 640 ms are there to be lost: the index stores whole seconds.
    r.start = QDateTime(QDate(2025, 3, 4), QTime(8, 5, 7, 640), QTimeZone::utc());
    r.seconds = 42.5;
    r.folder = folder;
    r.narration = QStringLiteral("narration.m4a");
    r.source = QStringLiteral("Whole screen");
    r.status = status;
    r.steps = {
        GuideStep{Uuid::make(), 1.5, QStringLiteral("Open"), QStringLiteral("Open it."), QStringLiteral("step-01.jpg")},
        GuideStep{Uuid::make(), 9, QStringLiteral("Close"), QString(), std::nullopt}};
    r.transcript = QStringLiteral("Open it.");
    return r;
}

// A missing index reads as empty, so this can be called before anything was saved.
QByteArray readIndex() { return Files::read(indexPath()).value_or(QByteArray()); }

class RecordingStoreTest : public HomeTest {
protected:
    void TearDown() override { RecordingStore::resetForTests(); }
};

TEST_F(RecordingStoreTest, RecordsRoundTripInKeyOrderNewestFirst) {
    ScreenRecording older = record(QStringLiteral("2025-03-04 09.05.07"));
    ScreenRecording newer = record(QStringLiteral("2025-03-04 10.00.00"));
    // One record without a narration shows that an absent value leaves its key out of the file.
    newer.narration.reset();
    {
        RecordingStore store(RecordingStore::dir());
        EXPECT_TRUE(store.items().isEmpty());
        // Opening a store on an empty folder writes nothing; the first add() creates the index.
        EXPECT_FALSE(QFile::exists(indexPath()));
        store.add(older);
        store.add(newer);
        ASSERT_EQ(store.items().size(), 2);
        // Both records carry the same start time, so the start cannot be what puts the newer one
        // first.
        EXPECT_EQ(store.items()[0].id, newer.id);
    }
    const QString text = QString::fromUtf8(readIndex());
    // Keys in the record's order, pretty-printed; absent optionals are left out; no fraction in dates.
    const QStringList keys = {"\"id\"",        "\"title\"",  "\"start\"",  "\"seconds\"", "\"folder\"",    "\"video\"",
                              "\"narration\"", "\"source\"", "\"status\"", "\"steps\"",   "\"transcript\""};
    qsizetype at = text.indexOf(QStringLiteral("\"folder\": \"2025-03-04 09.05.07\""));
    ASSERT_GT(at, 0);
    // Works backwards from the older record's folder to the id before it, and from there to the
    // brace that opens the object.
    qsizetype objectStart = text.lastIndexOf(QLatin1Char('{'), text.lastIndexOf(QStringLiteral("\"id\""), at));
    qsizetype last = objectStart;
    for (const QString& key : keys) {
        const qsizetype next = text.indexOf(key, last);
        // Each search begins at the key found before, so a key out of order or absent (-1) fails
        // here. The older record is the last in the file, so a key it lacks cannot be picked up
        // from a record after it.
        ASSERT_GT(next, last) << key.toStdString();
        last = next;
    }
    EXPECT_TRUE(text.contains(QStringLiteral("\"start\": \"2025-03-04T08:05:07Z\"")));
    EXPECT_EQ(text.count(QStringLiteral("\"narration\"")), 1);
    // One step in each of the two records has a picture; the other two steps write no key.
    EXPECT_EQ(text.count(QStringLiteral("\"image\"")), 2);
    EXPECT_TRUE(text.contains(Uuid::text(older.id)));

    RecordingStore again(RecordingStore::dir());
    ASSERT_EQ(again.items().size(), 2);
    // The records in memory still have their milliseconds. Without cutting them the comparison
    // with the loaded ones would fail.
    older.start = Iso8601::wholeSeconds(older.start);
    newer.start = Iso8601::wholeSeconds(newer.start);
    EXPECT_EQ(again.items()[0], newer);
    EXPECT_EQ(again.items()[1], older);
}

TEST_F(RecordingStoreTest, UnfinishedWorkLoadsAsInterruptedButTheFileWaitsForTheNextSave) {
    const QStringList statuses = {RecordingStatus::recording, RecordingStatus::making, RecordingStatus::done,
                                  RecordingStatus::failed, QStringLiteral("something new")};
    QList<ScreenRecording> items;
    for (const QString& s : statuses) items.append(record(QStringLiteral("f") + QString::number(items.size()), s));
    QDir().mkpath(RecordingStore::dir());
    ASSERT_TRUE(Files::writeAtomic(indexPath(), RecordingFile::encode(items)));

    RecordingStore store(RecordingStore::dir());
    QStringList loaded;
    for (const ScreenRecording& r : store.items()) loaded.append(r.status);
    // The two states that mean work in progress change on loading, since that work cannot go on in
    // a new store. The others are kept, even one the program does not know.
    EXPECT_EQ(loaded, (QStringList{"interrupted", "interrupted", "done", "failed", "something new"}));
    EXPECT_TRUE(readIndex().contains("\"making the guide\""));
    // The record changed here is the fifth, but a save writes the whole list, so the new states of
    // the first two reach the file as well.
    store.update(items[4].id, [](ScreenRecording& r) { r.title = QStringLiteral("Renamed"); });
    EXPECT_FALSE(readIndex().contains("\"making the guide\""));
}

TEST_F(RecordingStoreTest, UnknownIdsUpdateNothingButDeleteStillSaves) {
    RecordingStore store(RecordingStore::dir());
    store.add(record(QStringLiteral("a")));
    // With the index gone, any save shows by the file coming back.
    QFile::remove(indexPath());
    store.update(Uuid::make(), [](ScreenRecording& r) { r.title = QStringLiteral("never"); });
    EXPECT_FALSE(QFile::exists(indexPath()));
    // Removing an unknown id leaves the list as it is but writes it all the same, unlike update().
    store.remove(Uuid::make());
    EXPECT_TRUE(QFile::exists(indexPath()));
    EXPECT_EQ(store.items().size(), 1);
}

TEST_F(RecordingStoreTest, DeleteTrashesOnlyTheRecordingsOwnFolder) {
    RecordingStore store(RecordingStore::dir());
    const QDir recordings(RecordingStore::dir());
    recordings.mkpath(QStringLiteral("mine"));
    QFile::copy(indexPath(), recordings.filePath(QStringLiteral("mine/x")));
    Files::writeAtomic(recordings.filePath(QStringLiteral("mine/screen.mov")), "movie");
    Files::writeAtomic(recordings.filePath(QStringLiteral("keep.txt")), "keep");
    QDir(TestHome::root()).mkpath(QStringLiteral("outside"));

    ScreenRecording mine = record(QStringLiteral("mine"));
    store.add(mine);
    // Hostile or empty folder names from a damaged index: the record goes, nothing on disk moves.
    const QStringList hostile = {QString(),
                                 QStringLiteral("."),
                                 QStringLiteral(".."),
                                 QStringLiteral("../outside"),
                                 QDir(TestHome::root()).filePath(QStringLiteral("outside")),
                                 QStringLiteral("mine/..")};
    QList<QUuid> ids;
    for (const QString& folder : hostile) {
        ScreenRecording r = record(folder);
        ids.append(r.id);
        store.add(r);
    }
    for (const QUuid& id : ids) store.remove(id);
    // An empty name, "." and "mine/.." all lead to the recordings folder itself. Had one of them
    // been followed, keep.txt and the index would have gone with it.
    EXPECT_TRUE(recordings.exists(QStringLiteral("keep.txt")));
    EXPECT_TRUE(QFile::exists(indexPath()));
    EXPECT_TRUE(QDir(TestHome::root()).exists(QStringLiteral("outside")));
    // The hostile name that starts with "mine" must not cost the real recording its movie.
    EXPECT_TRUE(recordings.exists(QStringLiteral("mine/screen.mov")));
    EXPECT_EQ(store.items().size(), 1);

    store.remove(mine.id);
    EXPECT_FALSE(recordings.exists(QStringLiteral("mine")));
    EXPECT_TRUE(store.items().isEmpty());
    // A folder that is already gone is no obstacle.
    ScreenRecording gone = record(QStringLiteral("gone"));
    // The folder of this record was never made.
    store.add(gone);
    store.remove(gone.id);
    EXPECT_TRUE(store.items().isEmpty());
}

TEST_F(RecordingStoreTest, FileNamesAreOnlyEverPlainNamesInsideTheFolder) {
    ScreenRecording r = record(QStringLiteral("rec"));
    // The answer is an optional path, and the cases below expect it to be empty. Callers have to
    // check it before use.
    EXPECT_EQ(RecordingStore::fileOf(r, QStringLiteral("screen.mov")),
              QDir(RecordingStore::dir()).filePath(QStringLiteral("rec/screen.mov")));
    EXPECT_FALSE(RecordingStore::fileOf(r, QStringLiteral("../recordings.json")));
    EXPECT_FALSE(RecordingStore::fileOf(r, QStringLiteral("/etc/passwd")));
    // A bad folder is refused even when the file name is a plain one.
    r.folder = QStringLiteral("..");
    EXPECT_FALSE(RecordingStore::fileOf(r, QStringLiteral("screen.mov")));
}

TEST_F(RecordingStoreTest, ADamagedIndexIsSetAsideAndOneBadRecordDoesNotEmptyTheList) {
    QDir().mkpath(RecordingStore::dir());
    const auto asides = [] {
        return QDir(RecordingStore::dir()).entryList({"recordings.unreadable-*.json"}, QDir::Files);
    };
    Files::writeAtomic(indexPath(), "{not json");
    {
        RecordingStore store(RecordingStore::dir());
        EXPECT_TRUE(store.items().isEmpty());
        EXPECT_EQ(asides().size(), 1);
        // The unreadable index is moved, not copied, so the next save starts a new file and cannot
        // overwrite the damaged one.
        EXPECT_FALSE(QFile::exists(indexPath()));
    }
    // Clears the first aside so that the count further down starts from none.
    QDir(RecordingStore::dir()).remove(asides().value(0));

    ScreenRecording good = record(QStringLiteral("good"));
    QByteArray text = RecordingFile::encode({good, record(QStringLiteral("bad"))});
    // The second record lacks its transcript.
    const qsizetype last = text.lastIndexOf("\"transcript\"");
    // Cuts from the comma before the last key to the end of that line. The transcript is the
    // record's final key, so the comma has to go with it for the text to remain valid JSON with
    // one field missing.
    text = text.left(text.lastIndexOf(',', last)) + text.mid(text.indexOf('\n', last));
    Files::writeAtomic(indexPath(), text);
    RecordingStore store(RecordingStore::dir());
    ASSERT_EQ(store.items().size(), 1);
    EXPECT_EQ(store.items()[0].folder, QStringLiteral("good"));
    ASSERT_EQ(asides().size(), 1);
    // The dropped record can still be found in the file set aside.
    EXPECT_TRUE(Files::read(QDir(RecordingStore::dir()).filePath(asides()[0]))->contains("\"bad\""));
}

TEST_F(RecordingStoreTest, ChangesFromOtherThreadsArriveInOrderOnTheEventLoop) {
    RecordingStore store(RecordingStore::dir());
    ScreenRecording r = record(QStringLiteral("t"));
    // The order matters: an update for an id not yet in the list does nothing, so one that
    // overtook the add would be lost. The join ends the thread before r and store, held by
    // reference, can go away.
    std::thread([&] {
        store.add(r);
        store.update(r.id, [](ScreenRecording& x) { x.status = RecordingStatus::making; });
        store.update(r.id, [](ScreenRecording& x) { x.status = RecordingStatus::done; });
    }).join();
    // The changes have been made but this thread has not served its event loop yet, so none has
    // arrived.
    EXPECT_TRUE(store.items().isEmpty());
    ASSERT_TRUE(waitServing([&] { return store.get(r.id) && store.get(r.id)->status == RecordingStatus::done; }));
}

TEST(RecordingTime, Formats) {
    // Fractions are cut, never rounded up: 59.9 gives 0:59 and 3599.5 gives 59:59. Negative,
    // undefined and absurdly large values give 0:00.
    const std::pair<double, const char*> cases[] = {
        {0, "0:00"},       {59.9, "0:59"},         {61, "1:01"},      {75, "1:15"},
        {3599.5, "59:59"}, {3600, "1:00:00"},      {3661, "1:01:01"}, {36000, "10:00:00"},
        {-5, "0:00"},      {std::nan(""), "0:00"}, {1e300, "0:00"}};
    for (const auto& [seconds, text] : cases)
        EXPECT_EQ(ScreenRecording::time(seconds), QString::fromUtf8(text)) << seconds;
}

}  // namespace
