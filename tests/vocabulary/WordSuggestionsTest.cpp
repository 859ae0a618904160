#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/Paths.h"
#include "support/ModelPassTest.h"
#include "vocabulary/VocabAnalysis.h"
#include "vocabulary/VocabStore.h"
#include "vocabulary/WordSuggestions.h"

namespace {

using json = nlohmann::json;

class WordSuggestionsTest : public ModelPassTest {
protected:
    void SetUp() override {
        // The base must be set up first, as the store's path lies in the home it prepares.
        ModelPassTest::SetUp();
        store = std::make_unique<VocabStore>(Paths::file(QStringLiteral("vocabulary.json")));
    }
    void reply(const json& answer) { ollama.replies({QString::fromStdString(answer.dump())}); }
    // One suggestion in the shape the weekly request expects; only the word matters to the
    // filters.
    static json topic(const char* word) { return {{"word", word}, {"meaning", "m"}, {"example", "e"}}; }

    std::unique_ptr<VocabStore> store;
};

TEST_F(WordSuggestionsTest, IdeasAskWithTheWeakWordAndThreeExamplesAndKeepShortNewWords) {
    useOllama();
    reply({{"alternatives", {" crucial ", "Really", "very much so", "deeply felt", ""}}});
    // Five examples are passed and only the first three may reach the prompt.
    WordSuggestions::ideas(*store, "really", {"it was really good", "really", "I really mean it", "fourth", "fifth"});
    ASSERT_EQ(chats().size(), 1);
    // The prompt is compared whole, so its wording, quotes and line breaks are fixed here.
    EXPECT_EQ(userMessages().first(), QStringLiteral("Weak word: \"really\". How they use it:\n"
                                                     "- it was really good\n- really\n- I really mean it"));
    EXPECT_TRUE(
        systemMessages().first().startsWith("You coach a speaker to use stronger, more precise words. Reply only with "
                                            "replacement words for ONE weak word"));
    // The weak word itself (any case) and three-word phrases go; two words stay.
    EXPECT_EQ(store->data().ideas.value("really"), (QStringList{"crucial", "deeply felt"}));
}

TEST_F(WordSuggestionsTest, IdeasWithNothingKeptStoreAnEmptyListAndNoAnswerStoresNothing) {
    useOllama();
    // Both entries are filtered out: the weak word itself and a phrase of three words.
    reply({{"alternatives", {"good", "a b c"}}});
    WordSuggestions::ideas(*store, "good", {});
    EXPECT_EQ(userMessages().first(), QStringLiteral("Weak word: \"good\". How they use it:\n"));
    // An answer with nothing usable still leaves an entry, an empty list, which differs from
    // having no entry at all.
    ASSERT_TRUE(store->data().ideas.contains("good"));
    EXPECT_TRUE(store->data().ideas.value("good").isEmpty());

    reply({{"other", "shape"}});  // does not fit the record
    WordSuggestions::ideas(*store, "nice", {"nice one"});
    // A reply of the wrong shape counts as no answer, so no entry is made.
    EXPECT_FALSE(store->data().ideas.contains("nice"));
}

TEST_F(WordSuggestionsTest, TheGateFollowsTheEngineChoiceAndTheOnDeviceModel) {
    // No local engine and no on-device model: nothing is asked.
    WordSuggestions::ideas(*store, "good", {"good"});
    // Forced, to show that forcing gets past the weekly limit but not past the gate.
    WordSuggestions::suggestForWeek(*store, {"garden"}, {"garden"}, true);
    EXPECT_TRUE(chats().isEmpty());
    EXPECT_TRUE(device.requests().isEmpty());
    EXPECT_FALSE(WordSuggestions::canRun());

    // The on-device choice with the model unavailable: nothing, even with a local engine found.
    useOllama();
    // The variable overrides the choice of engine for the whole process, so it has to be unset
    // again before the checks that follow.
    qputenv("PARLUNE_ENGINE", "apple");
    EXPECT_FALSE(WordSuggestions::canRun());
    WordSuggestions::ideas(*store, "good", {"good"});
    EXPECT_TRUE(chats().isEmpty());
    qunsetenv("PARLUNE_ENGINE");
    EXPECT_TRUE(WordSuggestions::canRun());

    // No local engine but the on-device model answers: the gate opens.
    LocalModel::resetForTests();
    device.setAvailable(true);
    EXPECT_TRUE(WordSuggestions::canRun());
}

TEST_F(WordSuggestionsTest, TheWeeksWordsAreAskedOncePerWeekUnlessForced) {
    useOllama();
    QStringList used;
    // With garden this makes 81 used words, more than the 60 the prompt may hold. The 25 keywords
    // below likewise exceed its limit of 20.
    for (int i = 0; i < 80; ++i) used << QStringLiteral("w%1").arg(i);
    used << "garden";
    QStringList keywords;
    for (int i = 0; i < 25; ++i) keywords << QStringLiteral("k%1").arg(i);
    reply({{"words", {topic("lush"), topic("Garden"), topic("two words"), topic("verdant")}}});

    WordSuggestions::suggestForWeek(*store, keywords, used, false);
    ASSERT_EQ(chats().size(), 1);
    const QString prompt = userMessages().first();
    EXPECT_TRUE(prompt.startsWith("Topics and words they use most: " + keywords.mid(0, 20).join(", ") +
                                  ".\nAvoid these words they already use: "));
    // The prompt holds the separator twice, so section 2 is what follows the second one: the list
    // of words to avoid. The last character, a full stop, is cut off.
    const QString avoided = prompt.section(": ", 2).chopped(1);
    EXPECT_EQ(avoided.split(", ").size(), 60);
    // Which 60 words are picked is left open; they only have to come from the used ones.
    for (const QString& w : avoided.split(", ")) EXPECT_TRUE(used.contains(w)) << w.toStdString();
    EXPECT_TRUE(systemMessages().first().startsWith("You help an Australian professional broaden their spoken"));

    // A word already used (any case) and one with a blank are dropped.
    const VocabStore::Saved saved = store->data();
    ASSERT_EQ(saved.suggestions.size(), 2);
    EXPECT_EQ(saved.suggestions[0].word, "lush");
    EXPECT_EQ(saved.suggestions[1].word, "verdant");
    // The week is stored with the words, and it is what holds back the next call.
    EXPECT_EQ(saved.suggestedWeek, VocabAnalysis::weekKey(clock.now()));

    // The same week: nothing more, unless forced.
    WordSuggestions::suggestForWeek(*store, keywords, used, false);
    EXPECT_EQ(chats().size(), 1);
    reply({{"words", {topic("brisk")}}});
    WordSuggestions::suggestForWeek(*store, keywords, used, true);
    EXPECT_EQ(chats().size(), 2);
    EXPECT_EQ(store->data().suggestions.first().word, "brisk");

    // A new week asks again although words are there.
    clock.advance(7 * 24 * 3600);
    WordSuggestions::suggestForWeek(*store, keywords, used, false);
    EXPECT_EQ(chats().size(), 3);
}

TEST_F(WordSuggestionsTest, AllWordsFilteredOutLeaveTheWeekToAskAgainAndNoKeywordsAskNothing) {
    useOllama();
    // Without keywords there is nothing to ask about, even when forced.
    WordSuggestions::suggestForWeek(*store, {}, {"garden"}, true);
    EXPECT_TRUE(chats().isEmpty());

    reply({{"words", {topic("garden")}}});
    WordSuggestions::suggestForWeek(*store, {"garden"}, {"garden"}, false);
    EXPECT_TRUE(store->data().suggestions.isEmpty());
    // The week is recorded although no word was kept.
    EXPECT_EQ(store->data().suggestedWeek, VocabAnalysis::weekKey(clock.now()));
    WordSuggestions::suggestForWeek(*store, {"garden"}, {"garden"}, false);
    // The stored week alone does not hold back a request; there must be suggestions as well. With
    // an empty list the same week asks a second time.
    EXPECT_EQ(chats().size(), 2);
}

}  // namespace
