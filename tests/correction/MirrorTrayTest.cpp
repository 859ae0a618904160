// The screen-word cycle's chips: which spoken words mark them, once, and how a cycle ends.
#include <gtest/gtest.h>

#include "correction/MirrorTray.h"
#include "support/ManualClock.h"
#include "support/TestHome.h"

namespace {

class MirrorTrayTest : public HomeTest {
protected:
    QStringList heardWords() const {
        QStringList out;
        for (const MirrorTrayModel::Chip& c : model.chips())
            if (c.heardAt) out << c.word;
        return out;
    }
    ManualClock clock;
    MirrorTrayModel model;
};

}  // namespace

TEST_F(MirrorTrayTest, SpokenWordsMarkChipsByTheirLastWord) {
    struct Case {
        const char* live;
        QStringList marked;
    };
    const Case cases[] = {
        {"we moved it to acme corp.", {"Acme Corp"}},
        {"ask kubernetis about it", {"Kubernetes"}},                 // one edit, a key of ten characters
        {"the corps went home", {}},                                 // a short key must match exactly
        {"Kubernetes one two three four five six seven eight", {}},  // only the last eight words count
        {"", {}},
    };
    for (const Case& c : cases) {
        model.begin({"Kubernetes", "Acme Corp"});
        model.heard(c.live);
        EXPECT_EQ(heardWords(), c.marked) << c.live;
    }
}

TEST_F(MirrorTrayTest, AChipIsMarkedAndLoggedOnce) {
    model.begin({"Zebedee", "Acme Corp"});
    model.heard("hello zebedee");
    model.heard("hello zebedee and zebedee");
    EXPECT_EQ(TestHome::logLinesStarting("mirror: you said").size(), 1);
    EXPECT_EQ(heardWords(), QStringList{"Zebedee"});
}

TEST_F(MirrorTrayTest, OnlySixChipsAndADoneCycleHearsNothing) {
    model.begin({"Aa", "Bb", "Cc", "Dd", "Ee", "Ff", "Gg"});
    EXPECT_EQ(model.chips().size(), 6);
    EXPECT_TRUE(model.showing());
    model.finish();
    EXPECT_TRUE(model.done());
    EXPECT_TRUE(model.chips().isEmpty());
    model.heard("aa bb");
    EXPECT_TRUE(TestHome::logLinesStarting("mirror: you said").isEmpty());
}

TEST_F(MirrorTrayTest, TheFallbackEndsOnlyItsOwnCycle) {
    model.begin({"Zebedee"});
    model.armFallback(8);
    clock.advance(7.9);
    EXPECT_FALSE(model.done());
    clock.advance(0.2);
    EXPECT_TRUE(model.done());

    // A newer cycle started before the older fallback fires keeps its chips.
    model.begin({"Zebedee"});
    model.armFallback(8);
    clock.advance(2);
    model.begin({"Acme"});
    clock.advance(7);
    EXPECT_FALSE(model.done());
    EXPECT_EQ(model.chips().size(), 1);
}
