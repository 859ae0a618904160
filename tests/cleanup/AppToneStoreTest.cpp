#include <gtest/gtest.h>

#include <QSignalSpy>

#include "cleanup/AppToneStore.h"
#include "core/Settings.h"
#include "support/TestHome.h"

using AppToneStoreTest = HomeTest;

namespace {

QString stored() { return Settings::shared().value("appTones").toString(); }

}  // namespace

TEST_F(AppToneStoreTest, EntriesAreAddedRetonedAndSavedCompactly) {
    AppToneStore store;
    EXPECT_TRUE(store.items().isEmpty());
    QSignalSpy changed(&store, &AppToneStore::itemsChanged);
    store.set("com.apple.mail", "Mail", "formal,polite");
    store.set("Slack", "Slack", "casual");
    store.set("com.apple.mail", "Apple Mail", "formal");  // keeps the first name
    EXPECT_EQ(changed.count(), 3);
    EXPECT_EQ(store.items(), QList<AppTone>({{"com.apple.mail", "Mail", "formal"}, {"Slack", "Slack", "casual"}}));
    EXPECT_EQ(stored(), R"([{"bundleID":"com.apple.mail","name":"Mail","tones":"formal"},)"
                        R"({"bundleID":"Slack","name":"Slack","tones":"casual"}])");
    Settings::shared().sync();
    Settings::shared().resetForTests();  // as at the next launch
    EXPECT_EQ(AppToneStore().items(), store.items());
}

TEST_F(AppToneStoreTest, LookupIsExactAndRemoveTakesEveryCopy) {
    Settings::shared().set("appTones", R"([{"bundleID":"com.apple.mail","name":"Mail","tones":"formal"},)"
                                       R"({"bundleID":"kate","name":"Kate","tones":""},)"
                                       R"({"bundleID":"com.apple.mail","name":"Mail 2","tones":"casual"}])");
    AppToneStore store;
    ASSERT_EQ(store.items().size(), 3);
    EXPECT_FALSE(store.tone(std::nullopt));
    EXPECT_FALSE(store.tone(QString("com.apple.Mail")));
    EXPECT_EQ(store.tone(QString("com.apple.mail"))->name, "Mail");
    store.set("com.apple.mail", "x", "direct");
    EXPECT_EQ(store.items()[0].tones, "direct");
    EXPECT_EQ(store.items()[2].tones, "casual");
    store.remove("com.apple.mail");
    EXPECT_EQ(store.items(), QList<AppTone>({{"kate", "Kate", ""}}));

    QSignalSpy changed(&store, &AppToneStore::itemsChanged);
    Settings::shared().set("appTones", "hand edit");
    store.remove("nothing-here");  // unchanged, still saved
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(stored(), R"([{"bundleID":"kate","name":"Kate","tones":""}])");
}

TEST_F(AppToneStoreTest, AnEntryDecidesOtherwiseTheGlobalSettings) {
    AppToneStore store;
    store.set("kate", "Kate", "");
    store.set("thunderbird", "Thunderbird", "formal,polite");
    EXPECT_EQ(store.rewrite(QString("kate")), (ToneRewrite{false, ""}));
    EXPECT_EQ(store.rewrite(QString("thunderbird")), (ToneRewrite{true, "formal,polite"}));
    EXPECT_EQ(store.rewrite(QString("konsole")), (ToneRewrite{false, "polite"}));
    Settings::shared().set("massageOn", true);
    Settings::shared().set("massageTone", "casual,direct");
    EXPECT_EQ(store.rewrite(QString("kate")), (ToneRewrite{false, ""}));
    EXPECT_EQ(store.rewrite(QString("konsole")), (ToneRewrite{true, "casual,direct"}));
    EXPECT_EQ(store.rewrite(std::nullopt), (ToneRewrite{true, "casual,direct"}));
}

TEST_F(AppToneStoreTest, UnreadableStoredListIsKeptUntilTheFirstChange) {
    for (const char* bad : {
             R"([{"bundleID":"com.apple.mail","name":"Mail"}])",            // an entry without tones
             R"([{"bundleID":"com.apple.mail","name":"Mail","tones":3}])",  // tones of the wrong kind
             R"({"bundleID":"com.apple.mail","name":"Mail","tones":""})",   // not a list
             R"([{"bundleID":"a","name":"A","tones":""}, 7])",
             "[{\"bundleID\":\"a\",\"name\":\"A\",\"tones\":\"\"}",  // cut short
             "",
         }) {
        TestHome::renew();
        Settings::shared().set("appTones", QString(bad));
        AppToneStore store;
        EXPECT_TRUE(store.items().isEmpty()) << bad;
        EXPECT_EQ(stored(), QString(bad));
        EXPECT_EQ(TestHome::logLines(),
                  QStringList{"app tones: stored list could not be read, kept until the next change"})
            << bad;
        store.set("geary", "Geary", "concise");
        EXPECT_EQ(stored(), R"([{"bundleID":"geary","name":"Geary","tones":"concise"}])");
    }
}

TEST_F(AppToneStoreTest, ListStoredAsRawDataAndExtraKeysAreRead) {
    Settings::shared().set("appTones",
                           QByteArray(R"([{"bundleID":"Signal","name":"Signal","tones":"friendly","extra":1}])"));
    AppToneStore store;
    EXPECT_EQ(store.items(), QList<AppTone>({{"Signal", "Signal", "friendly"}}));
    EXPECT_EQ(stored(), R"([{"bundleID":"Signal","name":"Signal","tones":"friendly"}])");  // saved back at once
    EXPECT_TRUE(TestHome::logLines().isEmpty());
}
