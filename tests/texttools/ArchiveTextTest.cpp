// What an archive row of the tools pages says: headline, source, fix count, "by voice", and the text
// loaded back; and the plain form of a crux.
#include <gtest/gtest.h>

#include <QTimeZone>

#include "support/TestHome.h"
#include "texttools/ArchiveText.h"
#include "texttools/CruxText.h"
#include "texttools/Samples.h"
#include "texttools/ToolMode.h"

namespace {

class ArchiveTextTest : public HomeTest {};

Capture capture(const QString& raw, const QString& text, const QString& app = QStringLiteral("Parlune")) {
    return sampleCapture(raw, text, app);
}

TEST_F(ArchiveTextTest, CruxHeadlineIsTheFirstLineWithoutItsLeadIn) {
    struct Case {
        QString text;
        QString headline;
    };
    const QList<Case> cases = {
        {"TL;DR: Lunch moved to Friday.\n\n• Noon\n", "Lunch moved to Friday."},
        {"  TL;DR: No break at all  ", "No break at all"},
        {"\nTL;DR: after a break", ""},
        {"TL;DR: one TL;DR: two\nrest", "one two"},
        {"TL;DR:kept", "TL;DR:kept"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ArchiveText::headline(capture({}, c.text), ToolMode::crux), c.headline) << c.text.toStdString();
    EXPECT_EQ(ArchiveText::headline(capture({}, "  Line one\nline two \n"), ToolMode::proofread),
              QStringLiteral("Line one\nline two"));
}

TEST_F(ArchiveTextTest, FixCountReadsTheOriginalOfASpokenRequest) {
    struct Case {
        QString raw;
        QString text;
        QString fixes;
    };
    const QList<Case> cases = {
        {"the cat sat", "the cat sat", "all clear"},
        {"teh cat sat", "the cat sat", "1 fix"},
        {"teh cta sta", "the cat sat", "3 fixes"},
        // A spoken request is compared without its header.
        {"✎ proofread this\n\nteh cat sat", "the cat sat", "1 fix"},
        // Without a blank line the whole raw, header included, is the original.
        {"✎ teh cat sat", "the cat sat", "2 fixes"},
    };
    FixCounts counts;
    for (const Case& c : cases) {
        const Capture row = capture(c.raw, c.text);
        EXPECT_EQ(ArchiveText::fixes(counts.of(row)), c.fixes) << c.raw.toStdString();
    }
}

TEST_F(ArchiveTextTest, FactLineNamesSourceCountAndVoice) {
    const Capture pasted = capture("teh cat", "the cat");
    EXPECT_TRUE(ArchiveText::facts(pasted, ToolMode::proofread, 1).endsWith(" · Pasted here · 1 fix"));
    const Capture spoken = capture("✎ crux please\n\nlong text", "TL;DR: x\n", "parlune");
    // Another spelling of the product's name is an application like any other; crux rows count no fixes.
    EXPECT_TRUE(ArchiveText::facts(spoken, ToolMode::crux, 0).endsWith(" · From parlune · by voice"));
    EXPECT_FALSE(ArchiveText::facts(spoken, ToolMode::crux, 0).contains("all clear"));
}

TEST_F(ArchiveTextTest, LoadingBackDropsOnlyACompleteSpokenHeader) {
    EXPECT_EQ(ArchiveText::original("✎ fix this\n\nThe text\n\nmore"), QStringLiteral("The text\n\nmore"));
    EXPECT_EQ(ArchiveText::original("✎ no blank line"), QStringLiteral("✎ no blank line"));
    EXPECT_EQ(ArchiveText::original("plain\n\ntext"), QStringLiteral("plain\n\ntext"));
}

TEST_F(ArchiveTextTest, FixCountIsWorkedOutOncePerCaptureUntilItsTextChanges) {
    FixCounts counts;
    Capture row = capture("teh cat", "the cat");
    EXPECT_EQ(counts.of(row), 1);
    EXPECT_EQ(counts.of(row), 1);
    EXPECT_EQ(counts.cached(), 1);
    // The result edited on the Home page: counted again, not read stale.
    row.text = "teh cat";
    EXPECT_EQ(counts.of(row), 0);
}

TEST_F(ArchiveTextTest, ALongProofreadWithChangesIsNeverAllClear) {
    // 2,500 words against 2,000 is past the word table's size: the count falls back, but never to 0.
    QStringList a, b;
    for (int i = 0; i < 2000; ++i) a << "word";
    for (int i = 0; i < 2000; ++i) b << (i == 7 ? "ward" : "word");
    FixCounts counts;
    EXPECT_GE(counts.of(capture(a.join(' '), b.join(' '))), 1);
}

TEST_F(ArchiveTextTest, CruxPlainText) {
    EXPECT_EQ(CruxText::plain({"A", {"p1", "p2"}, {"a1"}}), QStringLiteral("TL;DR: A\n\n• p1\n• p2\n\nTo do:\n☐ a1\n"));
    EXPECT_EQ(CruxText::plain({"A", {}, {}}), QStringLiteral("TL;DR: A\n"));
    EXPECT_EQ(CruxText::plain({"A", {}, {"a1"}}), QStringLiteral("TL;DR: A\n\nTo do:\n☐ a1\n"));
}

TEST_F(ArchiveTextTest, ModesByRawValue) {
    EXPECT_EQ(ToolModes::allCases(), (QList<ToolMode>{ToolMode::proofread, ToolMode::crux}));
    EXPECT_EQ(ToolModes::fromRaw("crux"), ToolMode::crux);
    EXPECT_EQ(ToolModes::fromRaw("Crux"), std::nullopt);
    EXPECT_EQ(ToolModes::stored("Crux"), ToolMode::proofread);
    EXPECT_EQ(ToolModes::stored(""), ToolMode::proofread);
    EXPECT_EQ(ToolModes::icon(ToolMode::crux), QStringLiteral("scope"));
    // No stored shortcut: an empty label.
    EXPECT_EQ(ToolModes::shortcut(ToolMode::proofread), QString());
}

}  // namespace
