// Proofread, the word-change count and the crux against a scripted model: pieces, the length ratio that
// keeps a piece, how pieces are joined, the limits, and the count's table and its big-text fallback.
#include <gtest/gtest.h>

#include <random>

#include "RewritingFixture.h"
#include "cleanup/CleanupRules.h"
#include "cleanup/CruxPass.h"
#include "cleanup/ProofreadPass.h"
#include "text/Characters.h"

namespace {

// Distinct sentences of about 40 characters, `count` of them.
QString prose(int count, const QString& stem = QStringLiteral("The letter")) {
    QStringList out;
    for (int i = 0; i < count; ++i) out << stem + QStringLiteral(" %1 went out on time today.").arg(i);
    return out.join(QLatin1Char(' '));
}

QString upperOf(const QString& text) { return text.toUpper(); }

}  // namespace

using ProofreadCruxTest = RewritingTest;

TEST_F(ProofreadCruxTest, ProofreadRefusesWithoutAsking) {
    EXPECT_EQ(Cleaner::proofread(QString()), std::nullopt);
    EXPECT_EQ(Cleaner::proofread(QString(12001, QLatin1Char('a'))), std::nullopt);
    EXPECT_TRUE(asked().isEmpty());
    noModel();
    EXPECT_EQ(Cleaner::proofread(QStringLiteral("teh cat")), std::nullopt);
    EXPECT_TRUE(asked().isEmpty());
}

TEST_F(ProofreadCruxTest, ProofreadAsksPieceByPieceAtTemperatureZero) {
    const QString text = prose(320).left(11999) + QLatin1Char('.');
    ASSERT_EQ(text.size(), 12000);
    const QStringList pieces = Cleaner::chunks(text, 2500);
    ASSERT_EQ(pieces.size(), 5);
    QList<std::optional<QString>> corrected;
    for (const QString& piece : pieces) corrected << upperOf(piece);
    onDevice(corrected);
    QStringList expected;
    for (const QString& piece : pieces) expected << upperOf(piece);
    EXPECT_EQ(Cleaner::proofread(text), expected.join(QLatin1Char(' ')));
    ASSERT_EQ(asked().size(), 5);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(asked()[i].prompt, QStringLiteral("Text to proofread:\n") + pieces[i]);
        EXPECT_EQ(asked()[i].temperature, 0.0);
        EXPECT_EQ(asked()[i].maxTokens, Characters::count(pieces[i]) / 2 + 300);
    }
    EXPECT_EQ(Characters::count(asked()[0].instructions), 386);
    EXPECT_EQ(asked()[0].instructions.count(QLatin1Char('\n')), 2);
}

TEST_F(ProofreadCruxTest, ProofreadKeepsAPieceWhoseLengthChangedTooMuch) {
    const QString piece = QString(QStringLiteral("abcdefghi ")).repeated(100);  // 1000 characters
    const QString text = piece.left(999) + QLatin1Char('.');
    ASSERT_EQ(text.size(), 1000);
    struct Case {
        int length;  // of the corrected answer; -1 for a blank one
        bool accepted;
    };
    for (const Case& c : {Case{1160, false}, Case{1150, true}, Case{850, true}, Case{849, false}, Case{-1, false}}) {
        const QString answer = c.length < 0 ? QStringLiteral(" \n ") : QString(c.length, QLatin1Char('x'));
        onDevice({answer});
        EXPECT_EQ(Cleaner::proofread(text), c.accepted ? answer : text) << c.length;
    }
}

TEST_F(ProofreadCruxTest, ProofreadJoinsPiecesWithABlankLineOnlyWhenTheTextHadOne) {
    for (const QString& gap : {QStringLiteral("\n\n"), QStringLiteral("\n"), QStringLiteral(" ")}) {
        const QString text = prose(60) + gap + prose(60, QStringLiteral("The parcel"));
        const QStringList pieces = Cleaner::chunks(text, 2500);
        ASSERT_EQ(pieces.size(), 2);
        onDevice({upperOf(pieces[0]), upperOf(pieces[1])});
        const QString joint = gap == QStringLiteral("\n\n") ? gap : QStringLiteral(" ");
        EXPECT_EQ(Cleaner::proofread(text), upperOf(pieces[0]) + joint + upperOf(pieces[1]));
    }
}

TEST_F(ProofreadCruxTest, ProofreadFailsWholeWhenAPieceGetsNoAnswer) {
    const QString text = prose(240);
    const QStringList pieces = Cleaner::chunks(text, 2500);
    ASSERT_EQ(pieces.size(), 4);
    onDevice({pieces[0], pieces[1], std::nullopt, pieces[3]});
    EXPECT_EQ(Cleaner::proofread(text), std::nullopt);
    EXPECT_EQ(asked().size(), 3);
}

TEST_F(ProofreadCruxTest, ChangesCountsChangedWords) {
    struct Case {
        QString a, b;
        int changes;
    };
    const Case cases[] = {
        {"the cat sat", "the cat sat", 0},
        {"the cat sat", "the  cat\nsat ", 0},  // white space is no word
        {"the cat sat", "the dog sat", 1},
        {"a b c", "a b c d e", 2},
        {"Cat", "cat", 1},
        {"their going home", "they're going home.", 2},
        {"", "", 0},
        {"", "one two", 2},
    };
    for (const Case& c : cases) EXPECT_EQ(Cleaner::changes(c.a, c.b), c.changes) << c.a.toStdString();
}

TEST_F(ProofreadCruxTest, ChangesMatchesTheWordTableAcrossSixtyFourWordBoundaries) {
    // The plain table of common subsequences, cell by cell, as the reference.
    auto table = [](const QStringList& x, const QStringList& y) {
        std::vector<std::vector<int>> t(size_t(x.size()) + 1, std::vector<int>(size_t(y.size()) + 1, 0));
        for (qsizetype i = 1; i <= x.size(); ++i)
            for (qsizetype j = 1; j <= y.size(); ++j)
                t[size_t(i)][size_t(j)] = x[i - 1] == y[j - 1]
                                              ? t[size_t(i - 1)][size_t(j - 1)] + 1
                                              : std::max(t[size_t(i - 1)][size_t(j)], t[size_t(i)][size_t(j - 1)]);
        return int(std::max(x.size(), y.size())) - t[size_t(x.size())][size_t(y.size())];
    };
    std::mt19937 random(7);
    const QStringList vocabulary = {"a", "b", "c", "the", "cat"};
    auto text = [&](int count) {
        QStringList out;
        for (int i = 0; i < count; ++i) out << vocabulary[qsizetype(random() % vocabulary.size())];
        return out;
    };
    for (const int length : {1, 2, 63, 64, 65, 127, 128, 129, 200}) {
        for (int round = 0; round < 4; ++round) {
            const QStringList x = text(length), y = text(int(random() % 200) + 1);
            EXPECT_EQ(Cleaner::changes(x.join(' '), y.join(' ')), table(x, y)) << length << " " << y.size();
            EXPECT_EQ(Cleaner::changes(y.join(' '), x.join(' ')), table(y, x)) << length << " " << y.size();
        }
    }
}

TEST_F(ProofreadCruxTest, ChangesOfHugeTextsFallsBackToTheCountDifferenceButNeverToZero) {
    auto words = [](int count, const QString& stem) {
        QStringList out;
        for (int i = 0; i < count; ++i) out << stem + QString::number(i);
        return out.join(QLatin1Char(' '));
    };
    // 2001 × 2000 cells: the difference of the counts.
    EXPECT_EQ(Cleaner::changes(words(2001, "w"), words(2000, "w")), 1);
    EXPECT_EQ(Cleaner::changes(words(2010, "w"), words(2000, "v")), 10);
    // 2000 × 2000 cells, every word different: the difference is 0, yet the texts differ.
    EXPECT_EQ(Cleaner::changes(words(2000, "w"), words(2000, "v")), 1);
    EXPECT_EQ(Cleaner::changes(words(2000, "w"), words(2000, "w")), 0);
    // Just under the limit the table is built.
    EXPECT_EQ(Cleaner::changes(words(1999, "w"), words(2000, "v")), 2000);
}

TEST_F(ProofreadCruxTest, CruxOfALongTextSendsOnlyItsFirstTwentyThousandCharacters) {
    const QString reply = QStringLiteral(R"({"tldr":"A long note.","points":["one","two"],"actions":[]})");
    useOllama();
    ollama.replies({reply});
    const QString text = QString(QStringLiteral("\u00e9t\u00e9 ")).repeated(7500);  // 30,000 characters
    ASSERT_EQ(Characters::count(text), 30000);
    const std::optional<CruxNotes> notes = Cleaner::crux(text);
    ASSERT_TRUE(notes);
    EXPECT_EQ(notes->tldr, QStringLiteral("A long note."));
    EXPECT_EQ(notes->points, (QStringList{"one", "two"}));
    EXPECT_TRUE(notes->actions.isEmpty());
    ASSERT_EQ(chats().size(), 1);
    const nlohmann::json body = chats()[0].json();
    EXPECT_EQ(QString::fromStdString(body["messages"][1]["content"].get<std::string>()),
              QStringLiteral("Text:\n") + text.left(20000));
    EXPECT_EQ(body["options"]["num_predict"].get<int>(), 500 + 40);
    EXPECT_EQ(body["format"]["properties"]["points"]["maxItems"].get<int>(), 4);
}

TEST_F(ProofreadCruxTest, CruxAsksOnceAndGivesNothingForEmptyTextOrNoAnswer) {
    EXPECT_EQ(Cleaner::crux(QString()), std::nullopt);
    EXPECT_TRUE(asked().isEmpty());
    device.script({ScriptedOnDeviceModel::Step::answer({{"tldr", "Lunch moved."}, {"points", {"Friday"}}})});
    EXPECT_EQ(Cleaner::crux(QStringLiteral("Lunch is on Friday now.")), std::nullopt);  // no actions: unusable
    ASSERT_EQ(asked().size(), 1);
    EXPECT_EQ(asked()[0].prompt, QStringLiteral("Text:\nLunch is on Friday now."));
    EXPECT_EQ(asked()[0].temperature, std::nullopt);
    EXPECT_EQ(asked()[0].maxTokens, 500);
    EXPECT_TRUE(asked()[0].instructions.startsWith(QStringLiteral("You give the crux of a piece of text")));
    EXPECT_EQ(Characters::count(asked()[0].instructions), 236);
    noModel();
    EXPECT_EQ(Cleaner::crux(QStringLiteral("Lunch is on Friday now.")), std::nullopt);
    EXPECT_EQ(asked().size(), 1);
}
