#include <gtest/gtest.h>

#include "window/WordRows.h"

namespace {

TEST(WordRowsTest, SortIgnoresCaseAndKeepsStoreOrderForTies) {
    const QList<Word> words = {{"zoo", {}}, {"apple", {}}, {"Zebra", {}}, {"ZOO", {"zu"}}, {"Éclair", {}}};
    QStringList order;
    for (const Word& w : WordRows::sorted(words)) order << w.word;
    // Plain code-unit order of the lower-cased spellings: "é" sorts after every ASCII letter.
    EXPECT_EQ(order, QStringList({"apple", "Zebra", "zoo", "ZOO", "Éclair"}));
}

TEST(WordRowsTest, HeardLineQuotesEveryForm) {
    EXPECT_EQ(WordRows::heardLine({"Quorbital", {"core bottle", "quarter bit"}}),
              "was heard as \"core bottle\", \"quarter bit\"");
    EXPECT_EQ(WordRows::heardLine({"Paris", {}}), "");
}

TEST(WordRowsTest, AddNeedsMoreThanBlanks) {
    EXPECT_FALSE(WordRows::canAdd(""));
    EXPECT_FALSE(WordRows::canAdd(" \t "));
    EXPECT_TRUE(WordRows::canAdd(" x "));
}

}  // namespace
