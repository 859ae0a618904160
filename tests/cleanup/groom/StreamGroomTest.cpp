#include <gtest/gtest.h>

#include "cleanup/CleanupRules.h"
#include "cleanup/OutputRecords.h"
#include "cleanup/StreamGroom.h"
#include "support/ModelPassTest.h"
#include "support/WaitFor.h"

namespace {

class StreamGroomTest : public ModelPassTest {
protected:
    // What the stand-in model answers for a piece: the same words, capitalised, ended by a full stop.
    static QString tidy(const QString& piece) {
        QString t = piece.trimmed();
        t[0] = t[0].toUpper();
        return t.endsWith('.') ? t : t + '.';
    }
    static QString record(const QString& text) { return QString::fromStdString(CleanedText{text}.content().dump()); }

    // Waits (in real time) until the groomer holds `count` tidied pieces.
    static bool tidied(const StreamGroom& groom, int count) {
        return waitFor([&] { return groom.tidiedPieces() == count; }, 30);
    }
};

// A recogniser that writes sentence marks: only they end a stretch.
constexpr StreamGroom::Ends marks = StreamGroom::Ends::marks;

const QString kPrompt = "Speech recognition text: ";
// 17 words, one sentence.
const QString kLong = "the red fox walked past the garden shed and then it sat down near the old barn.";
// 10 words, no sentence end.
const QString kTail = " after that we all went inside for a cup of tea";

}  // namespace

TEST_F(StreamGroomTest, ThirteenWordsAndAFullStopStartNoTidy) {
    useOllama();
    StreamGroom groom(Style::plain, {}, marks);
    answers({"The red fox walked past the garden shed and the old barn today. Then it rained."});
    groom.add("  the red fox walked past");          // 5
    groom.add(" the garden shed and the old barn");  // 12
    groom.add(" today.");                            // 13, ended: not yet
    EXPECT_EQ(groom.tidiedPieces(), 0);
    groom.add(" Then it rained.");  // 16
    ASSERT_TRUE(tidied(groom, 1));
    // One tidy, of all four phrases: none started at 13 words.
    EXPECT_EQ(userMessages(),
              QStringList{kPrompt + "the red fox walked past the garden shed and the old barn today. Then it rained."});
}

// The piece runs to the last sentence end of the stretch, whichever mark it is, a full stop inside a
// number included.
TEST_F(StreamGroomTest, PieceEndsAtTheLastSentenceEnd) {
    struct Case {
        QString heard;
        QString piece;
    };
    const QList<Case> cases = {
        {"did you see the red fox walk past the garden shed and the old barn today? it was",
         "did you see the red fox walk past the garden shed and the old barn today?"},
        {"what a day. the red fox walked past the garden shed and then the old barn! and then",
         "what a day. the red fox walked past the garden shed and then the old barn!"},
        {"we need about fourteen bags of mulch for the garden and the new bed, maybe 3.5 more",
         "we need about fourteen bags of mulch for the garden and the new bed, maybe 3."},
    };
    useOllama();
    for (const Case& c : cases) {
        const qsizetype before = chats().size();
        StreamGroom groom(Style::plain, {}, marks);
        answers({tidy(c.piece)});
        groom.add(c.heard);
        ASSERT_TRUE(ollama.waitForRequests("/api/chat", int(before) + 1)) << c.heard.toStdString();
        EXPECT_EQ(userMessages()[before], kPrompt + c.piece);
        ASSERT_TRUE(tidied(groom, 1));
    }
}

TEST_F(StreamGroomTest, TidiesTheFinishedSentenceAndLeavesTheRestForKeyUp) {
    useOllama();
    StreamGroom groom(Style::message, {"Kestrel"}, marks);
    ollama.replies({record(tidy(kLong)), record(tidy(kTail))});
    groom.add(kLong);
    groom.add(kTail);
    ASSERT_TRUE(tidied(groom, 1));
    ASSERT_EQ(userMessages(), QStringList{kPrompt + kLong});  // the 10 words wait

    // The final transcript differs only in its white space.
    QString raw = kLong + "\n" + kTail + "  ";
    raw.replace(" old ", "   old\t");
    EXPECT_EQ(groom.finish(raw), tidy(kLong) + " " + tidy(kTail));
    ASSERT_EQ(userMessages().size(), 2);
    EXPECT_EQ(userMessages()[1], "Already written just before this (context only; don't repeat it): \"" + tidy(kLong) +
                                     "\"\n\n" + kPrompt + kTail.trimmed());
    EXPECT_EQ(logLinesStarting("stream groom: "),
              QStringList{QString("stream groom: 1 piece(s) tidied while talking, %1 chars left at let go")
                              .arg(kTail.trimmed().size())});
}

TEST_F(StreamGroomTest, TranscriptEndingWhereTheTidyEndedAsksNothingMore) {
    useOllama();
    StreamGroom groom(Style::plain, {}, marks);
    answers({tidy(kLong)});
    groom.add(kLong);
    ASSERT_TRUE(tidied(groom, 1));
    EXPECT_EQ(groom.finish(kLong), tidy(kLong));
    EXPECT_EQ(chats().size(), 1);
    EXPECT_EQ(logLinesStarting("stream groom: "),
              QStringList{"stream groom: 1 piece(s) tidied while talking, 0 chars left at let go"});
}

TEST_F(StreamGroomTest, ChangedWordInTheTidiedPartGivesNothing) {
    useOllama();
    StreamGroom groom(Style::plain, {}, marks);
    answers({tidy(kLong)});
    groom.add(kLong);
    groom.add(kTail);
    ASSERT_TRUE(tidied(groom, 1));
    QString raw = kLong + kTail;
    raw.replace("garden", "golden");
    EXPECT_FALSE(groom.finish(raw));
    EXPECT_EQ(chats().size(), 1);
    EXPECT_EQ(logLinesStarting("stream groom: "),
              QStringList{"stream groom: transcript changed, tidying it all again"});
}

TEST_F(StreamGroomTest, NothingTidiedGivesNothingWithoutALogLine) {
    useOllama();
    StreamGroom groom(Style::plain, {}, marks);
    groom.add("ten words of the short kind that end in a stop.");
    groom.add(" and then thirty more words without any end at all one two three four five six seven eight");
    EXPECT_FALSE(groom.finish("ten words of the short kind that end in a stop. and then thirty more"));
    EXPECT_TRUE(chats().isEmpty());
    EXPECT_TRUE(logLinesStarting("stream groom").isEmpty());
}

// Without any engine the pieces are still tidied, by the plain clean-up, after the learned-word fixes
// and the spoken corrections.
TEST_F(StreamGroomTest, WithoutAModelPiecesGetThePlainCleanUp) {
    StreamGroom groom(Style::plain, {}, marks);
    const QString piece = "um so we push it to git hub on tuesday, actually make that wednesday, if the tests pass.";
    groom.add(piece);
    ASSERT_TRUE(tidied(groom, 1));
    const QString result = groom.finish(piece + " and um then we ship it").value_or("none");
    EXPECT_TRUE(result.startsWith("So we push it to GitHub on Wednesday, if the tests pass. ")) << result.toStdString();
    EXPECT_FALSE(result.contains("tuesday"));
    EXPECT_TRUE(result.endsWith(" And then we ship it")) << result.toStdString();
    EXPECT_TRUE(chats().isEmpty());
}

TEST_F(StreamGroomTest, SlowTidyIsAwaitedAtMost200Checks) {
    useOllama();
    StreamGroom groom(Style::plain, {}, marks);
    const QString second = " then the kids came home from school and we all sat down for a very late lunch.";
    ollama.script("/api/chat", {StandInOllama::reply(record(tidy(kLong))), StandInServer::Answer::never(),
                                StandInOllama::reply(record(tidy(second + kTail)))});
    groom.add(kLong);
    ASSERT_TRUE(tidied(groom, 1));
    groom.add(second);  // its tidy hangs
    ASSERT_TRUE(ollama.waitForRequests("/api/chat", 2));
    groom.add(kTail);

    const double start = clock.monotonic();
    const QString raw = kLong + second + kTail;
    const std::optional<QString> result = groom.finish(raw);
    EXPECT_DOUBLE_EQ(clock.monotonic() - start, 200 * 0.02);
    // The hanging piece was not waited for: it is tidied again, with the rest.
    ASSERT_EQ(userMessages().size(), 3);
    EXPECT_TRUE(userMessages()[2].endsWith(kPrompt + (second + kTail).trimmed()));
    EXPECT_EQ(result, tidy(kLong) + " " + tidy(second + kTail));
    EXPECT_EQ(groom.tidiedPieces(), 1);
}
