// Refused swaps: remembered across launches in kept.json, matched ignoring case, and a damaged file set
// aside rather than written over.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "core/Files.h"
#include "core/Paths.h"
#include "correction/KeepStore.h"
#include "support/StoreFaults.h"
#include "support/TestHome.h"

namespace {

class KeepStoreTest : public HomeTest {
protected:
    void SetUp() override {
        HomeTest::SetUp();
        KeepStore::resetForTests();
    }
    void TearDown() override { KeepStore::resetForTests(); }
    static QString file() { return Paths::file(QStringLiteral("kept.json")); }
    static void write(const QByteArray& data) { ASSERT_TRUE(Files::writeAtomic(file(), data)); }
    static QStringList asideFiles() {
        return QDir(Paths::dir()).entryList({QStringLiteral("kept.unreadable-*")}, QDir::Files);
    }
};

TEST_F(KeepStoreTest, KeepingRecordsEveryOptionForTargetAndHeardAndSurvivesARelaunch) {
    FixOffer offer = FixOffer::make("teh", "Teh", {"The", "Tea", "Ten", "Tech"});
    KeepStore::shared().kept(offer);
    KeepStore::shared().kept(FixOffer::make("olama", "olama", {"Ollama"}));

    KeepStore::resetForTests();  // a new launch reads the file
    KeepStore& store = KeepStore::shared();
    EXPECT_TRUE(store.isKept("TEH", "THE"));
    EXPECT_TRUE(store.isKept("teh", "tech"));  // options the bar never showed count too
    EXPECT_FALSE(store.isKept("teh", "then"));
    EXPECT_EQ(store.pairs().value("teh|the"), 2);       // heard and target are the same key here
    EXPECT_EQ(store.pairs().value("olama|ollama"), 2);  // heard equal to target: one key, counted twice
    EXPECT_EQ(store.pairs().size(), 5);
    EXPECT_TRUE(TestHome::logLines().contains("kept a word: won't suggest those 4 for it again"));
}

TEST_F(KeepStoreTest, DifferentHeardAndTargetAreBothRecorded) {
    KeepStore::shared().kept(FixOffer::make("cooper netties", "Kubernetes", {"Cooper Nettys"}));
    EXPECT_TRUE(KeepStore::shared().isKept("kubernetes", "cooper nettys"));
    EXPECT_TRUE(KeepStore::shared().isKept("Cooper Netties", "Cooper Nettys"));
}

TEST_F(KeepStoreTest, DamagedFilesLoadEmptyAndAreSetAsideOnTheNextKeep) {
    for (const QByteArray& damaged :
         {QByteArray("[1,2]"), QByteArray("{\"a|b\": 1.5}"), QByteArray("{\"a|b\": -1}"), QByteArray("{not json")}) {
        TestHome::renew();
        KeepStore::resetForTests();
        write(damaged);
        KeepStore& store = KeepStore::shared();
        EXPECT_TRUE(store.pairs().isEmpty()) << damaged.constData();
        store.kept(FixOffer::make("teh", "teh", {"the"}));
        EXPECT_EQ(asideFiles().size(), 1) << damaged.constData();
        KeepStore::resetForTests();
        EXPECT_TRUE(KeepStore::shared().isKept("teh", "the")) << damaged.constData();
    }
}

TEST_F(KeepStoreTest, EveryFaultOfTheFileKeepsTheWordsAndIsLoggedOnce) {
    StoreFaults::check(file, [] {
        KeepStore store(file());
        store.kept(FixOffer::make("teh", "teh", {"the"}));
        return store.isKept("teh", "the");
    });
}

TEST_F(KeepStoreTest, ResetForgetsEverythingAndDeletesTheFile) {
    KeepStore::shared().kept(FixOffer::make("teh", "teh", {"the"}));
    ASSERT_TRUE(QFile::exists(file()));
    KeepStore::shared().reset();
    EXPECT_FALSE(QFile::exists(file()));
    EXPECT_FALSE(KeepStore::shared().isKept("teh", "the"));
    KeepStore::resetForTests();
    EXPECT_TRUE(KeepStore::shared().pairs().isEmpty());
}

}  // namespace
