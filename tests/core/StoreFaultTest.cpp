// The stores when the disk works against them: a file that cannot be set aside, a data folder that
// cannot be made.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "core/CaptureStore.h"
#include "core/Files.h"
#include "core/Log.h"
#include "core/Paths.h"
#include "core/Uuid.h"
#include "core/WordStore.h"
#include "support/ManualClock.h"
#include "support/ScriptedSpellChecker.h"
#include "support/TestHome.h"

namespace {

Capture make(const QString& text) {
    Capture c;
    c.id = Uuid::make();
    c.at = QDateTime(QDate(2026, 12, 14), QTime(14, 54, 18), QTimeZone::utc());
    c.app = "Notes";
    c.raw = text;
    c.text = text;
    c.mode = "clean";
    return c;
}

class StoreFaultTest : public HomeTest {
protected:
    void SetUp() override {
        HomeTest::SetUp();
        SpellChecker::install(&spelling);
    }
    void TearDown() override { SpellChecker::install(nullptr); }

    // Takes the name the file would be set aside under right now, so the move cannot happen.
    void blockSetAside(const QString& path) {
        const QString stamp = clock.now().toLocalTime().toString("yyyy-MM-dd-HHmmss");
        const QFileInfo info(path);
        ASSERT_TRUE(Files::writeAtomic(info.dir().filePath(info.completeBaseName() + ".unreadable-" + stamp + ".json"),
                                       "someone else's"));
    }

    ManualClock clock;
    ScriptedSpellChecker spelling;
};

}  // namespace

TEST_F(StoreFaultTest, AnUnreadableArchiveThatCannotBeMovedIsNeverWrittenOver) {
    ASSERT_TRUE(Files::writeAtomic(Paths::captures(), "[{\"broken"));
    blockSetAside(Paths::captures());
    CaptureStore store(Paths::captures(), Paths::historyReadable(), Paths::audio());
    EXPECT_TRUE(store.captures().isEmpty());
    store.add(make("not lost from memory"));
    clock.advance(1);
    store.flush();
    CaptureStore::waitForWrites();
    EXPECT_EQ(Files::read(Paths::captures()), QByteArray("[{\"broken"));
    EXPECT_EQ(store.captures().size(), 1);
    // One line for the one damaged file, saying what follows.
    EXPECT_EQ(TestHome::logLines(),
              QStringList{"captures.json wouldn't read and couldn't be moved aside; leaving it alone: "
                          "captures: the archive will not be saved this run"});
}

TEST_F(StoreFaultTest, UnreadableWordsThatCannotBeMovedAreNeverWrittenOver) {
    ASSERT_TRUE(Files::writeAtomic(Paths::words(), "[{\"word\": 1}]"));
    blockSetAside(Paths::words());
    WordStore store(Paths::words());
    EXPECT_EQ(store.words(), WordStore::seed());
    EXPECT_TRUE(store.teach("Kafka", QString("cough car")));
    EXPECT_EQ(store.applyFixes("cough car"), "Kafka");
    EXPECT_EQ(Files::read(Paths::words()), QByteArray("[{\"word\": 1}]"));
}

TEST_F(StoreFaultTest, WithoutADataFolderEverythingStillStarts) {
    // A plain file where the data folder's parent should be: nothing can be made under it, even by root.
    const QString blocker = TestHome::root() + "/blocker";
    ASSERT_TRUE(Files::writeAtomic(blocker, "a file"));
    qputenv("XDG_DATA_HOME", (blocker + "/data").toUtf8());
    Paths::resetForTests();
    SLog::resetForTests();
    for (int i = 0; i < 5; ++i) slog("dropped");
    SLog::flush();

    CaptureStore captures(Paths::captures(), Paths::historyReadable(), Paths::audio());
    captures.add(make("kept in memory"));
    captures.flush();
    EXPECT_EQ(captures.captures().size(), 1);
    WordStore words(Paths::words());
    EXPECT_EQ(words.words(), WordStore::seed());
    EXPECT_TRUE(words.teach("Kafka"));
    EXPECT_EQ(words.applyFixes("kafka"), "Kafka");
    EXPECT_FALSE(QFileInfo::exists(Paths::dir()));
}
