// Counting and comparing what a reader sees as one character.
#include <gtest/gtest.h>

#include <QStringList>

#include "text/Characters.h"
#include "text/Graphemes.h"
#include "correction/InPlaceFix.h"

TEST(GraphemesTest, CountsUserPerceivedCharacters) {
    EXPECT_EQ(Characters::count(""), 0);
    EXPECT_EQ(Characters::count("abc"), 3);
    EXPECT_EQ(Characters::count(QString::fromUtf8("ne\u0301e")), 3);             // e + combining acute
    EXPECT_EQ(Characters::count(QString::fromUtf8("\U0001F44D\U0001F3FD")), 1);  // thumbs up, skin tone
    EXPECT_EQ(Characters::count("a\r\nb"), 3);
    // Composed and decomposed spellings are one and the same character.
    EXPECT_EQ(Graphemes::split(QString::fromUtf8("n\u00e9e")), Graphemes::split(QString::fromUtf8("ne\u0301e")));
    EXPECT_EQ(Graphemes::letters(QString::fromUtf8("Zo\u00eb's 2nd!")), QString::fromUtf8("Zo\u00ebsnd"));
    EXPECT_EQ(Graphemes::prefix(QString::fromUtf8("ne\u0301ed"), 2), QString::fromUtf8("n\u00e9"));
}

TEST(GraphemesTest, NearIsTheSameSpellingUpToTwoEdits) {
    struct Case {
        const char* a;
        const char* b;
        bool near;
    } cases[] = {
        {"cat", "cut", false},  // too short to judge by distance
        {"cat", "CAT", true},   // equal once lower-cased, whatever the length
        {"Harbour", "harbour", true},
        {"recieve", "receive", true},  // a swapped pair costs two here
        {"planet", "plonked", false},  // distance 3
        {"kubernetes", "kubernets", true},
        {"abcd", "abc", false},  // one side under 4 characters
        {"abcd", "wxyz", false},
        {"", "", true},
        {"caf\u00e9s", "cafe\u0301", true},  // one character apart, however the accent is written
    };
    for (const Case& c : cases)
        EXPECT_EQ(InPlaceFix::near(QString::fromUtf8(c.a), QString::fromUtf8(c.b)), c.near) << c.a << " / " << c.b;
}

TEST(GraphemesTest, DistanceWithALimitAgreesWithTheFullDistanceUpToIt) {
    // Every pair of short strings over a small alphabet, so swaps, repeats and length gaps all occur.
    QStringList strings{""};
    for (int length = 1; length <= 4; ++length) {
        QStringList longer;
        for (const QString& s : strings)
            if (s.size() == length - 1)
                for (QChar c : QStringLiteral("abc")) longer << s + c;
        strings += longer;
    }
    for (const QString& a : strings)
        for (const QString& b : strings) {
            const Graphemes::Chars x = Graphemes::split(a), y = Graphemes::split(b);
            const int full = Graphemes::osaDistance(x, y);
            for (int limit = 0; limit <= 4; ++limit)
                ASSERT_EQ(Graphemes::osaDistance(x, y, limit), std::min(full, limit + 1))
                    << a.toStdString() << " / " << b.toStdString();
        }
}
