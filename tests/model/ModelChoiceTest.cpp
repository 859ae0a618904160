#include <gtest/gtest.h>

#include "model/ModelChoice.h"

TEST(ModelChoiceTest, RecommendsTheLargerModelFromSixteenGiB) {
    EXPECT_EQ(ModelChoice::recommendedFor(17179869184ULL).name, "Qwen 2.5 7B");
    EXPECT_EQ(ModelChoice::recommendedFor(17179869183ULL).name, "Qwen3 4B");
    // The memory guide is only shown: 8 and 12 GB both get the smaller model.
    EXPECT_EQ(ModelChoice::recommendedFor(8ULL << 30), ModelChoice::qwen3_4b());
    EXPECT_EQ(ModelChoice::recommendedFor(12ULL << 30), ModelChoice::qwen3_4b());
    EXPECT_EQ(ModelChoice::recommended(), ModelChoice::recommendedFor(ModelChoice::physicalMemory()));
    EXPECT_GT(ModelChoice::physicalMemory(), 0u);
}

TEST(ModelChoiceTest, CatalogueInOrderWithWellFormedDigests) {
    ASSERT_EQ(ModelChoice::all().size(), 2);
    EXPECT_EQ(ModelChoice::all()[0], ModelChoice::qwen7b());
    EXPECT_EQ(ModelChoice::all()[1], ModelChoice::qwen3_4b());
    for (const ModelChoice& choice : ModelChoice::all()) {
        EXPECT_EQ(choice.sha256.size(), 64);
        EXPECT_EQ(choice.sha256, choice.sha256.toLower());
        EXPECT_TRUE(choice.url.isValid() && choice.url.scheme() == "https") << choice.id.toStdString();
    }
    EXPECT_EQ(QString::number(ModelChoice::qwen7b().bytes / 1e9, 'f', 1), "4.7");
    EXPECT_EQ(QString::number(ModelChoice::qwen3_4b().bytes / 1e9, 'f', 1), "2.5");
    ModelChoice changed = ModelChoice::qwen7b();
    changed.minRAMGB = 15;
    EXPECT_NE(changed, ModelChoice::qwen7b());  // equal only when every field is
}
