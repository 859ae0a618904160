#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSignalSpy>
#include <cstdlib>
#include <ctime>
#include <thread>

#include "core/CaptureStore.h"
#include "core/Files.h"
#include "core/Iso8601.h"
#include "core/Paths.h"
#include "core/Uuid.h"
#include "support/ManualClock.h"
#include "support/TestHome.h"

namespace {

QByteArray readAll(const QString& path) { return Files::read(path).value_or(QByteArray()); }

QStringList asideFiles(const QString& stem) {
    return QDir(Paths::dir()).entryList({stem + ".unreadable-*.json"}, QDir::Files);
}

Capture make(const QString& text, QDateTime at = QDateTime(QDate(2026, 12, 14), QTime(14, 54, 18), QTimeZone::utc())) {
    Capture c;
    c.id = Uuid::make();
    c.at = at;
    c.app = "Notes";
    c.raw = text + " (raw)";
    c.text = text;
    c.mode = "clean";
    return c;
}

class CaptureStoreTest : public HomeTest {
protected:
    void SetUp() override {
        HomeTest::SetUp();
        // The history's dates are local: pin the zone and the locale so the entry is known.
        ::setenv("TZ", "UTC", 1);
        ::tzset();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }
    std::unique_ptr<CaptureStore> open() {
        return std::make_unique<CaptureStore>(Paths::captures(), Paths::historyReadable(), Paths::audio());
    }
    // What captures.json holds once the writes handed off so far are done; empty when there is no file.
    std::optional<QList<Capture>> onDisk() {
        CaptureStore::waitForWrites();
        const auto bytes = Files::read(Paths::captures());
        if (!bytes) return std::nullopt;
        return CaptureFile::decode(*bytes);
    }
    ManualClock clock;
};

}  // namespace

TEST_F(CaptureStoreTest, BurstOfAdditionsIsWrittenOnceAfterTheQuiet) {
    auto store = open();
    for (int i = 0; i < 10; ++i) {
        store->add(make(QString("capture %1").arg(i)));
        clock.advance(0.03);
    }
    clock.advance(0.36);  // 0.39 s after the last addition
    EXPECT_FALSE(onDisk());
    clock.advance(0.02);
    const auto written = onDisk();
    ASSERT_TRUE(written);
    ASSERT_EQ(written->size(), 10);
    EXPECT_EQ(written->first().text, "capture 9");
    EXPECT_EQ(written->last().text, "capture 0");
    EXPECT_EQ(*written, store->captures());

    QFile::remove(Paths::captures());
    clock.advance(10);
    EXPECT_FALSE(onDisk()) << "one burst, one write";
}

TEST_F(CaptureStoreTest, EveryFieldSurvivesAReloadAndAbsentOnesAreLeftOut) {
    Capture full = make("full");
    full.typed = "typed text";
    full.translation = "texte";
    full.translationLang = "fr";
    full.audio = Uuid::text(full.id) + ".m4a";
    full.seconds = 3.25;
    full.unsure = QStringList{"kafka", "queue"};
    full.unsureHints = QMap<QString, QString>{{"kafka", "Kafka"}};
    const Capture bare = make("bare \"quoted\" ünïcode\nsecond line");
    {
        auto store = open();
        store->add(full);
        store->add(bare);
        store->flush();
    }
    const QByteArray json = readAll(Paths::captures());
    EXPECT_FALSE(json.contains("null"));
    EXPECT_FALSE(json.contains('\n')) << "written compactly";
    EXPECT_TRUE(json.startsWith("[{\"id\":\"" + Uuid::text(bare.id).toUtf8() +
                                "\",\"at\":\"2026-12-14T14:54:18Z\",\"app\":\"Notes\",\"raw\":"));
    EXPECT_TRUE(json.contains("\"audio\":\"" + Uuid::text(full.id).toUtf8() + ".m4a\",\"seconds\":3.25,\"unsure\":"));

    auto reloaded = open();
    ASSERT_EQ(reloaded->captures().size(), 2);
    EXPECT_EQ(reloaded->captures()[0], bare);
    EXPECT_EQ(reloaded->captures()[1], full);
}

TEST_F(CaptureStoreTest, FractionalSecondsAreDroppedOnTheWay) {
    const Capture precise = make("precise", QDateTime(QDate(2026, 12, 14), QTime(14, 54, 18, 640), QTimeZone::utc()));
    {
        auto store = open();
        store->add(precise);
        store->flush();
    }
    auto reloaded = open();
    ASSERT_EQ(reloaded->captures().size(), 1);
    EXPECT_NE(reloaded->captures()[0], precise);
    EXPECT_EQ(reloaded->captures()[0].at, Iso8601::wholeSeconds(precise.at));
}

TEST_F(CaptureStoreTest, FlushWritesOnlyWhenSomethingWasSavedThisRun) {
    {
        auto store = open();
        store->flush();
        EXPECT_FALSE(QFileInfo::exists(Paths::captures())) << "nothing changed, nothing written";
        store->add(make("just before quit"));
        clock.advance(0.1);
        store->flush();  // before the delayed save is due
        ASSERT_TRUE(onDisk());
        EXPECT_EQ(onDisk()->size(), 1);
        QFile::remove(Paths::captures());
        clock.advance(1);
        EXPECT_FALSE(onDisk()) << "the flush cancelled the delayed save";
    }
    {
        auto store = open();  // the file from the first run is gone; start again from empty
        store->add(make("saved during the run"));
        clock.advance(0.5);
        ASSERT_TRUE(onDisk());
        QFile::remove(Paths::captures());
        store->flush();
        EXPECT_TRUE(onDisk()) << "a save this run means one more write at quit";
    }
}

TEST_F(CaptureStoreTest, FlushTakesInAdditionsOtherThreadsQueuedJustBeforeQuit) {
    auto store = open();
    std::thread worker([&] {
        for (int i = 0; i < 3; ++i) store->add(make(QString("late %1").arg(i)));
    });
    worker.join();
    EXPECT_TRUE(store->captures().isEmpty()) << "queued to the event loop, not yet applied";
    store->flush();  // the event loop never runs again
    const auto written = onDisk();
    ASSERT_TRUE(written);
    ASSERT_EQ(written->size(), 3);
    EXPECT_EQ(written->first().text, "late 2");
}

TEST_F(CaptureStoreTest, ChangesFromAnotherThreadArriveInTheirOrder) {
    auto store = open();
    QSignalSpy changed(store.get(), &CaptureStore::changed);
    const Capture first = make("first");
    std::thread worker([&] {
        store->add(first);
        store->update(first.id, [](Capture& c) { c.mode += " · not typed (no text box)"; });
        store->add(make("second"));
    });
    worker.join();
    QCoreApplication::processEvents();
    ASSERT_EQ(store->captures().size(), 2);
    EXPECT_EQ(store->captures()[0].text, "second");
    EXPECT_EQ(store->captures()[1].mode, "clean · not typed (no text box)");
    EXPECT_EQ(changed.count(), 3);
}

TEST_F(CaptureStoreTest, UpdateOfAnUnknownIdDoesNothing) {
    auto store = open();
    bool called = false;
    store->update(Uuid::make(), [&](Capture&) { called = true; });
    EXPECT_FALSE(called);
    EXPECT_EQ(clock.pendingTimers(), 0) << "no save scheduled";
    store->flush();
    EXPECT_FALSE(QFileInfo::exists(Paths::captures()));
}

TEST_F(CaptureStoreTest, UpdateManyChangesOnlyTheGivenIds) {
    auto store = open();
    Capture a = make("a"), b = make("b"), c = make("c");
    for (Capture* x : {&a, &b, &c}) {
        x->audio = Uuid::text(x->id) + ".m4a";
        store->add(*x);
    }
    store->updateMany({a.id, c.id}, [](Capture& x) { x.audio.reset(); });
    EXPECT_FALSE(store->captures()[0].audio);  // c
    EXPECT_TRUE(store->captures()[1].audio);   // b
    EXPECT_FALSE(store->captures()[2].audio);  // a
    clock.advance(0.4);
    EXPECT_EQ(*onDisk(), store->captures());
}

TEST_F(CaptureStoreTest, DeletingRemovesTheRecordingEvenWhenItIsAlreadyGone) {
    auto store = open();
    Capture kept = make("kept"), gone = make("gone");
    kept.audio = Uuid::text(kept.id) + ".m4a";
    gone.audio = Uuid::text(gone.id) + ".m4a";
    const QString recording = QDir(Paths::audio()).filePath(*kept.audio);
    ASSERT_TRUE(Files::writeAtomic(recording, "m4a"));
    store->add(kept);
    store->add(gone);
    store->remove(kept.id);
    store->remove(gone.id);
    EXPECT_FALSE(QFileInfo::exists(recording));
    EXPECT_TRUE(store->captures().isEmpty());
    store->remove(Uuid::make());  // unknown: still saves
    clock.advance(0.4);
    ASSERT_TRUE(onDisk());
    EXPECT_TRUE(onDisk()->isEmpty());
}

TEST_F(CaptureStoreTest, AnAudioNameThatIsNotAPlainFileNameDeletesNothing) {
    // A victim file beside the audio folder and one at an absolute path: a stored name pointing at either
    // must not reach them.
    const QString beside = Paths::file("victim");
    const QString absolute = TestHome::root() + "/tmp/victim";
    for (const QString& path : {beside, absolute}) ASSERT_TRUE(Files::writeAtomic(path, "keep me"));
    auto store = open();
    for (const QString& name : {QString("../victim"), absolute, QString(".."), QString("sub/../../victim")}) {
        Capture c = make("with a bad name");
        c.audio = name;
        store->add(c);
        store->remove(c.id);
        EXPECT_TRUE(store->captures().isEmpty());
        EXPECT_TRUE(TestHome::logLines().contains("captures: refused file name " + name)) << name.toStdString();
    }
    EXPECT_TRUE(QFileInfo::exists(beside));
    EXPECT_TRUE(QFileInfo::exists(absolute));
    EXPECT_TRUE(QFileInfo(Paths::audio()).isDir());
}

TEST_F(CaptureStoreTest, HistoryOnlyGrowsAndIsRecreatedWithItsHeader) {
    auto store = open();
    Capture first = make("Hello there.\nSecond line.");
    store->add(first);
    const QByteArray entry = "### Mon 14 Dec 2026, 2:54 PM · Notes\nHello there.\nSecond line.\n\n";
    EXPECT_EQ(readAll(Paths::historyReadable()), "# Parlune captures\n\n" + entry);

    store->update(first.id, [](Capture& c) { c.text = "changed"; });
    store->remove(first.id);
    EXPECT_EQ(readAll(Paths::historyReadable()), "# Parlune captures\n\n" + entry) << "changes never reach it";

    Capture second = make("Again.", QDateTime(QDate(2026, 12, 15), QTime(9, 5, 0), QTimeZone::utc()));
    second.app = "?";
    store->add(second);
    EXPECT_EQ(readAll(Paths::historyReadable()),
              "# Parlune captures\n\n" + entry + "### Tue 15 Dec 2026, 9:05 AM · ?\nAgain.\n\n");

    QFile::remove(Paths::historyReadable());
    store->add(first);
    EXPECT_EQ(readAll(Paths::historyReadable()), "# Parlune captures\n\n" + entry);
}

TEST_F(CaptureStoreTest, MissingOrNullOptionalKeysLoadAsAbsent) {
    const QByteArray file =
        R"([{"id":"6F9619FF-8B86-D011-B42D-00CF4FC964FF","at":"2026-12-14T14:54:18Z","app":"Mail","raw":"r",)"
        R"("text":"t","mode":"clean","typed":null,"seconds":2,"unsure":null,"extra":{"deep":[1,{"x":null}]}},)"
        R"({"id":"6f9619ff-8b86-d011-b42d-00cf4fc964fe","at":"2026-12-14T15:54:18+01:00","app":"Mail","raw":"r",)"
        R"("text":"t","mode":"clean","seconds":null,"unsure":["a"],"unsureHints":{"a":"A"},"more":[[]]}])";
    ASSERT_TRUE(Files::writeAtomic(Paths::captures(), file));
    auto store = open();
    ASSERT_EQ(store->captures().size(), 2);
    EXPECT_FALSE(store->captures()[0].typed);
    EXPECT_EQ(store->captures()[0].seconds, 2.0);
    EXPECT_EQ(store->captures()[1].at, store->captures()[0].at);
    EXPECT_FALSE(store->captures()[0].unsure);
    EXPECT_FALSE(store->captures()[1].seconds);
    EXPECT_EQ(store->captures()[1].unsure, QStringList{"a"});
    EXPECT_EQ(store->captures()[1].unsureHints, (QMap<QString, QString>{{"a", "A"}}));
    EXPECT_TRUE(asideFiles("captures").isEmpty());
}

TEST_F(CaptureStoreTest, TheAllZeroIdIsAnIdLikeAnyOther) {
    const QByteArray file =
        R"([{"id":"00000000-0000-0000-0000-000000000000","at":"2026-12-14T14:54:18Z","app":"Mail","raw":"r",)"
        R"("text":"t","mode":"clean"}])";
    ASSERT_TRUE(Files::writeAtomic(Paths::captures(), file));
    auto store = open();
    ASSERT_EQ(store->captures().size(), 1);
    EXPECT_EQ(store->captures()[0].id, QUuid());
    EXPECT_TRUE(asideFiles("captures").isEmpty());
    store->update(QUuid(), [](Capture& c) { c.text = "changed"; });
    clock.advance(1);
    const auto written = onDisk();
    ASSERT_TRUE(written && written->size() == 1);
    EXPECT_EQ((*written)[0].id, QUuid());
    EXPECT_EQ((*written)[0].text, "changed");
    EXPECT_TRUE(readAll(Paths::captures()).contains("\"00000000-0000-0000-0000-000000000000\""));
}

TEST_F(CaptureStoreTest, AnUndecodableFileIsKeptAsideAndTheArchiveStartsEmpty) {
    const QByteArray good =
        R"({"id":"6F9619FF-8B86-D011-B42D-00CF4FC964FF","at":"2026-12-14T14:54:18Z","app":"Mail","raw":"r","text":"t","mode":"m"})";
    const std::vector<std::pair<const char*, QByteArray>> cases = {
        {"empty", ""},
        {"broken JSON", "[" + good + ","},
        {"truncated", good.left(40)},
        {"random bytes", QByteArray("\x8f\x00\xff\x13garbage\xfe", 13)},
        {"an object, not a list", good},
        {"missing mode",
         R"([{"id":"6F9619FF-8B86-D011-B42D-00CF4FC964FF","at":"2026-12-14T14:54:18Z","app":"Mail","raw":"r","text":"t"}])"},
        {"mode of the wrong type", "[" + QByteArray(good).replace("\"mode\":\"m\"", "\"mode\":7") + "]"},
        {"fractional seconds in the date", "[" + QByteArray(good).replace("18Z", "18.5Z") + "]"},
        {"a date without its zone", "[" + QByteArray(good).replace("18Z", "18") + "]"},
        {"an id that is no UUID", "[" + QByteArray(good).replace("6F9619FF-", "6F9619FF") + "]"},
        {"typed of the wrong type", "[" + QByteArray(good).replace("}", ",\"typed\":3}") + "]"},
        {"unsure holding a number", "[" + QByteArray(good).replace("}", ",\"unsure\":[\"a\",1]}") + "]"},
        {"seconds as text", "[" + QByteArray(good).replace("}", ",\"seconds\":\"2\"}") + "]"},
        {"one bad object among good ones", "[" + good + ",{\"id\":1}]"},
        {"invalid UTF-8 in a string", "[" + QByteArray(good).replace("\"t\"", "\"\xc3\x28\"") + "]"},
        {"a required key set to null", "[" + QByteArray(good).replace("\"app\":\"Mail\"", "\"app\":null") + "]"},
        {"typed as a list", "[" + QByteArray(good).replace("}", ",\"typed\":[\"a\"]}") + "]"},
        {"unsure as an object", "[" + QByteArray(good).replace("}", ",\"unsure\":{\"a\":\"b\"}}") + "]"},
        {"a hint that is no text", "[" + QByteArray(good).replace("}", ",\"unsureHints\":{\"a\":null}}") + "]"},
        {"a list inside the list", "[[" + good + "]]"},
        {"a bare text in the list", "[" + good + ",\"loose\"]"},
        {"two documents", "[" + good + "][]"},
    };
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        TestHome::renew();
        ASSERT_TRUE(Files::writeAtomic(Paths::captures(), bytes));
        auto store = open();
        EXPECT_TRUE(store->captures().isEmpty());
        const QStringList aside = asideFiles("captures");
        ASSERT_EQ(aside.size(), 1);
        EXPECT_EQ(readAll(QDir(Paths::dir()).filePath(aside[0])), bytes) << "the old bytes are kept";
        EXPECT_TRUE(TestHome::logLines().contains("captures.json wouldn't read; kept it as " + aside[0]));

        store->add(make("fresh"));
        store->flush();
        ASSERT_TRUE(onDisk());
        EXPECT_EQ(onDisk()->size(), 1);
    }
}

TEST_F(CaptureStoreTest, AMissingFileStartsEmptyWithNothingSetAside) {
    auto store = open();
    EXPECT_TRUE(store->captures().isEmpty());
    EXPECT_TRUE(asideFiles("captures").isEmpty());
    EXPECT_TRUE(TestHome::logLines().isEmpty());
}

TEST_F(CaptureStoreTest, SharedArchiveLivesInTheDataFolder) {
    CaptureStore& shared = CaptureStore::shared();
    EXPECT_EQ(&shared, &CaptureStore::shared());
    shared.add(make("shared"));
    shared.flush();
    EXPECT_TRUE(QFileInfo::exists(TestHome::root() + "/data/Parlune/captures.json"));
    EXPECT_TRUE(QFileInfo::exists(TestHome::root() + "/data/Parlune/Parlune history.md"));
}
