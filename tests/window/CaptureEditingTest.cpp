#include <gtest/gtest.h>

#include "window/CaptureEditing.h"

namespace {

TEST(CaptureEditingTest, FixReplacesWholeWordsInAnyCase) {
    const struct {
        const char* draft;
        const char* heard;
        const char* meant;
        const char* result;
        bool found;
    } cases[] = {
        {"al said also", "al", "Hal", "Hal said also", true},
        {"Kwor, kwor and KWOR.", "kwor", "Quor", "Quor, Quor and Quor.", true},
        {"core bottle is core bottled", "core bottle", "Quorbital", "Quorbital is core bottled", true},
        {"c++ and c", "c++", "C++", "C++ and c", true},
        {"the cost is (a.b)", "a.b", "A.B", "the cost is (A.B)", true},
        {"price $1", "$1", "$2", "price $2", true},
        {"also", "al", "Hal", "also", false},
        {"reworded", "gone", "here", "reworded", false},
        {"x", "", "y", "x", false},
    };
    for (const auto& c : cases) {
        const CaptureEditing::Replaced r =
            CaptureEditing::fixWord(QString::fromUtf8(c.draft), QString::fromUtf8(c.heard), QString::fromUtf8(c.meant));
        EXPECT_EQ(r.text, QString::fromUtf8(c.result)) << c.draft;
        EXPECT_EQ(r.found, c.found) << c.draft;
    }
}

TEST(CaptureEditingTest, MessagesSayWhatTheStoreDid) {
    EXPECT_EQ(CaptureEditing::fixMessage("kwor", "Quor", true, true), "Fixed and learned: “kwor” → Quor");
    EXPECT_EQ(CaptureEditing::fixMessage("kwor", "Quor", false, true),
              "Learned for next time: “kwor” → Quor (the write-up had already reworded it)");
    EXPECT_FALSE(CaptureEditing::fixMessage("the", "thee", true, false).contains("and learned"));
    EXPECT_FALSE(CaptureEditing::fixMessage("the", "thee", false, false).contains("Learned"));
    EXPECT_EQ(CaptureEditing::learnMessage({"Quor", "kwor"}, true), "Learned: \"kwor\" → Quor");
    EXPECT_FALSE(CaptureEditing::learnMessage({"thee", "the"}, false).startsWith("Learned"));
}

TEST(CaptureEditingTest, TranslationLanguageFallsBackToItalian) {
    EXPECT_EQ(CaptureEditing::language(""), "Italian");
    EXPECT_EQ(CaptureEditing::language("French"), "French");
    EXPECT_EQ(CaptureEditing::translateHelp(""), "Translates to Italian. Pick another language in Settings.");
    EXPECT_EQ(CaptureEditing::translateHelp("French"), "Translate to French");
}

}  // namespace

namespace {

// The box shows no-break spaces as spaces and every kind of line break as a line feed; an edit keeps
// the draft's own characters wherever it did not reach.
TEST(CaptureEditingTest, AnEditKeepsEveryCharacterItDidNotTouch) {
    const struct {
        const char16_t* draft;
        const char16_t* shown;
        const char16_t* result;
    } cases[] = {
        {u"Prix\u00a0: 5\u00a0€", u"Prix : 5 €", u"Prix\u00a0: 5\u00a0€"},  // shown as it is: nothing changes
        {u"Prix\u00a0: 5\u00a0€", u"Prix : 5 €!", u"Prix\u00a0: 5\u00a0€!"},
        {u"Prix\u00a0: 5\u00a0€", u"Le prix : 5 €", u"Le prix\u00a0: 5\u00a0€"},
        {u"one\u2028two\u2029three", u"one\ntwo\nthree", u"one\u2028two\u2029three"},
        {u"one\u2028two\u2029three", u"one\ntwo 2\nthree", u"one\u2028two 2\u2029three"},
        {u"dos\r\nline\rend", u"dos\nline\nend.", u"dos\r\nline\rend."},
        {u"a\u00a0b", u"a  b", u"a\u00a0 b"},  // a blank typed beside a no-break space
        {u"a\u00a0b", u"ab", u"ab"},           // the no-break space deleted
        {u"a\u00a0b", u"", u""},
        {u"", u"new", u"new"},
        {u"x\U0001F600y", u"x\U0001F601y", u"x\U0001F601y"},  // an astral character replaced
    };
    for (const auto& c : cases) {
        const QString draft = QString::fromUtf16(c.draft);
        EXPECT_EQ(CaptureEditing::edited(draft, QString::fromUtf16(c.shown)), QString::fromUtf16(c.result))
            << QString::fromUtf16(c.shown).toStdString();
    }
    EXPECT_TRUE(CaptureEditing::shows(QString::fromUtf16(u"Prix : 5 €"), QString::fromUtf16(u"Prix\u00a0: 5\u00a0€")));
    EXPECT_FALSE(CaptureEditing::shows(QString::fromUtf16(u"Prix: 5 €"), QString::fromUtf16(u"Prix\u00a0: 5\u00a0€")));
}

}  // namespace
