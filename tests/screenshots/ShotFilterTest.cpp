/*
 * Checks how a list of shots is searched and filtered and how messages and tile labels are worded,
 * with plain values and no files. Each search case runs the same four shots through
 * ShotFilter::shown and compares the texts that remain, so both the choice and the order count.
 * The tile test changes one shot step by step, and each check depends on the fields set before it.
 */
#include <gtest/gtest.h>

#include "screenshots/ShotFilter.h"

namespace {

// The file name is built as "shot-" plus the text, so every shot has "shot-" in its file name and
// nowhere else. The case that searches for "shot-" and expects nothing relies on that.
Shot make(const QString& kind, const QString& text, const QString& app, const QString& note = {},
          bool starred = false) {
    Shot s = Shot::make();
    s.kind = kind;
    s.text = text;
    s.app = app;
    s.note = note;
    s.starred = starred;
    s.file = "shot-" + text + ".png";
    return s;
}

QStringList texts(const QList<Shot>& shots) {
    QStringList out;
    for (const Shot& s : shots) out << s.text;
    return out;
}

TEST(ShotFilter, SearchAndFilterPickFromTheStoreInItsOrder) {
    const QList<Shot> shots = {
        make("shot", "Invoice 42", "Firefox"),
        make("text", "meeting notes", "Imported · board.png", "", true),
        make("shot", "", "Terminal", "remember the INVOICE"),
        make("text", "Café menu", "Notes"),
    };
    struct Case {
        const char* name;
        QString search, filter;
        QStringList shown;
    };
    // A shot without text shows up as an empty string, so {""} means one untitled shot was found,
    // while {} means none.
    const QList<Case> cases = {
        {"everything", "", "all", {"Invoice 42", "meeting notes", "", "Café menu"}},
        {"any letter case, in words and notes", "INVOICE", "all", {"Invoice 42", ""}},
        {"the application counts", "terminal", "all", {""}},
        {"blanks around are trimmed", " \tcafé ", "all", {"Café menu"}},
        {"only blanks is no search", "  ", "all", {"Invoice 42", "meeting notes", "", "Café menu"}},
        {"not the file name", "shot-", "all", {}},
        {"screenshots include imports", "", "shot", {"Invoice 42", ""}},
        {"text grabs", "", "text", {"meeting notes", "Café menu"}},
        {"starred", "", "starred", {"meeting notes"}},
        {"filter and search together", "menu", "text", {"Café menu"}},
        {"no accent folding", "cafe", "all", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(texts(ShotFilter::shown(shots, c.search, c.filter)), c.shown) << c.name;
}

TEST(ShotFilter, MessagesQuoteTheSearchAsTypedAndNameTheTools) {
    EXPECT_EQ(ShotFilter::nothingMatches(" zebra "), "Nothing matches “ zebra ”.");
    EXPECT_EQ(ShotFilter::nothingMatches(""), "Nothing matches “”.");
    EXPECT_EQ(ShotFilter::emptyStore("", ""),
              "Everything you grab is kept here, on this computer: from this page and from Screenshot / Grab text in "
              "any app. You can also drop pictures here.");
    // Given shortcuts take the place of the tool names that appear when both are empty.
    EXPECT_TRUE(ShotFilter::emptyStore("Super S", "Super G").contains("from Super S / Super G in any app"));
}

TEST(ShotFilter, TilesAreTitledByWordsThenApplicationAndBadgedInOrder) {
    Shot s = make("shot", "", "");
    EXPECT_EQ(ShotFilter::title(s), "Screenshot");
    EXPECT_FALSE(ShotFilter::caption(s).contains("·"));
    s.app = "Firefox";
    EXPECT_EQ(ShotFilter::title(s), "Firefox");
    EXPECT_TRUE(ShotFilter::caption(s).endsWith(" · Firefox"));
    s.text = "two\nlines";
    EXPECT_EQ(ShotFilter::title(s), "two lines");
    EXPECT_TRUE(ShotFilter::badges(s).isEmpty());
    s.starred = true;
    s.original = "original-x.png";
    // The order is fixed: star first, scribble for a kept original last. The text badge goes
    // between them once the kind changes below.
    EXPECT_EQ(ShotFilter::badges(s), QStringList({"star.fill", "scribble"}));
    s.kind = "text";
    EXPECT_EQ(ShotFilter::badges(s), QStringList({"star.fill", "text.viewfinder", "scribble"}));
}

}  // namespace
