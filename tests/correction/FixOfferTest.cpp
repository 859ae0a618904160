// Offers are told apart by every field, identity and state included; the interface words are a fixed set.
#include <gtest/gtest.h>

#include "correction/FixOffer.h"
#include "correction/Mirror.h"

TEST(FixOfferTest, EqualityCoversIdentityAndState) {
    const FixOffer a = FixOffer::make("olama", "olama", {"Ollama"});
    const FixOffer b = FixOffer::make("olama", "olama", {"Ollama"});
    EXPECT_NE(a.id, b.id);
    EXPECT_NE(a, b);
    EXPECT_EQ(a.state, FixOffer::State::open());

    FixOffer copy = a;
    EXPECT_EQ(copy, a);
    copy.state = FixOffer::State::working();
    EXPECT_NE(copy, a);

    EXPECT_EQ(FixOffer::State::fixed("Ollama"), FixOffer::State::fixed("Ollama"));
    EXPECT_NE(FixOffer::State::fixed("Ollama"), FixOffer::State::fixed("Olama"));
    EXPECT_NE(FixOffer::State::kept(), FixOffer::State::open());
}

TEST(FixOfferTest, InterfaceWordsAreTestedLowerCased) {
    const QSet<QString>& words = Mirror::uiWords();
    EXPECT_EQ(words.size(), 55);
    for (const char* w : {"Settings", "SETTINGS", "settings"}) EXPECT_TRUE(words.contains(QString(w).toLower())) << w;
    EXPECT_FALSE(words.contains("setting"));
    EXPECT_TRUE(words.contains("favourites"));
    EXPECT_TRUE(words.contains("favorites"));
    EXPECT_FALSE(words.contains("Inbox"));  // the caller lower-cases
}
