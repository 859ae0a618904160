/*
 * Feeds MeetingNotes small hand-made segments and compares the text that comes out, to pin how a
 * meeting's two speech tracks become one transcript. Word bags are checked first, as the echo
 * cases count the same words; then merging for echoes, order and joins, and last the labelling and
 * cutting of the finished text. In the table tests each row is one call, and its name is printed
 * when it fails.
 */
#include <gtest/gtest.h>

#include "core/Uuid.h"
#include "meetings/MeetingNotes.h"

namespace {

Segment you(double start, const QString& text) { return Segment{Uuid::make(), "You", start, text}; }
Segment them(double start, const QString& text) { return Segment{Uuid::make(), "Them", start, text}; }

// Ids are left out because an expected list could not name a freshly made one. Whole starts print
// without decimals, so 10 reads as You@10.
QStringList lines(const QList<Segment>& segments) {
    QStringList out;
    for (const Segment& s : segments) out << QStringLiteral("%1@%2: %3").arg(s.speaker).arg(s.start).arg(s.text);
    return out;
}

// A word ends at anything but a letter or digit: café's gives café and a lone s, which is too
// short to count, as is q3.
TEST(MeetingBag, WordsOfThreeCharactersOrMoreLowerCasedAndDistinct) {
    EXPECT_EQ(MeetingNotes::bag("Send the DECK, send it friday!!"), (QSet<QString>{"send", "the", "deck", "friday"}));
    EXPECT_EQ(MeetingNotes::bag("Yes, ok."), (QSet<QString>{"yes"}));
    EXPECT_EQ(MeetingNotes::bag("q3-2026 café's"), (QSet<QString>{"2026", "café"}));
    EXPECT_TRUE(MeetingNotes::bag("").isEmpty());
}

TEST(MeetingMerge, EchoTest) {
    struct Case {
        const char* name;
        QList<Segment> me;
        QList<Segment> them;
        QStringList expected;
    };
    // A You line goes when it starts less than 4 s before or after a Them line and more than 0.6
    // of its words are shared. The first row shares send, deck and friday: 3 of 4, or 0.75. In the
    // 3 of 5 row the longer line is the measure; against the other line's three words the share
    // would be 1. The last row expects one string: with the You line at 20 gone, nothing parts the
    // Them lines at 1 and 22, so echoes must be dropped before lines are joined.
    const Case cases[] = {
        {"three of four words 3.9 s apart: an echo",
         {you(10, "send the deck friday")},
         {them(13.9, "please send deck friday")},
         {"Them@13.9: please send deck friday"}},
        {"the same 4.0 s apart: kept",
         {you(10, "send the deck friday")},
         {them(14, "please send deck friday")},
         {"You@10: send the deck friday", "Them@14: please send deck friday"}},
        {"the other side earlier counts too",
         {you(10, "send the deck friday")},
         {them(6.5, "please send deck friday")},
         {"Them@6.5: please send deck friday"}},
        {"exactly 0.6 shared (3 of 5): kept",
         {you(10, "alpha bravo charlie delta echo")},
         {them(10, "alpha bravo charlie")},
         {"You@10: alpha bravo charlie delta echo", "Them@10: alpha bravo charlie"}},
        {"a one-word line is never an echo",
         {you(10, "Yes, ok.")},
         {them(10, "Yes, ok.")},
         {"You@10: Yes, ok.", "Them@10: Yes, ok."}},
        {"no other side: every line kept",
         {you(0, "first thing here"), you(50, "second thing here")},
         {},
         {"You@0: first thing here", "You@50: second thing here"}},
        {"an echo of a later line in the window",
         {you(20, "budget numbers look fine")},
         {them(1, "nothing alike at all"), them(22, "the budget numbers look fine")},
         {"Them@1: nothing alike at all"
          " the budget numbers look fine"}},
    };
    for (const Case& c : cases) EXPECT_EQ(lines(MeetingNotes::merge(c.me, c.them)), c.expected) << c.name;
}

TEST(MeetingMerge, OrderAndJoins) {
    struct Case {
        const char* name;
        QList<Segment> me;
        QList<Segment> them;
        QStringList expected;
    };
    // The 45 s count from the start of the joined line, not from its latest part: 46 is 2 s after
    // 44 but 46 s after 0, so it opens a new line. Rows about order use texts with no words in
    // common, so that no line is taken for an echo.
    const Case cases[] = {
        {"a run within 45 s of its first part is one line",
         {you(0, "one"), you(20, "two"), you(44, "three"), you(46, "four")},
         {},
         {"You@0: one two three", "You@46: four"}},
        {"You first at an equal start",
         {you(10, "mine here")},
         {them(10, "theirs there")},
         {"You@10: mine here", "Them@10: theirs there"}},
        {"a line of the other side between two of ours keeps them apart",
         {you(0, "one"), you(10, "two")},
         {them(5, "between")},
         {"You@0: one", "Them@5: between", "You@10: two"}},
        {"the other side joins its own lines too",
         {},
         {them(0, "a"), them(30, "b"), them(80, "c")},
         {"Them@0: a b", "Them@80: c"}},
        {"a track out of order is sorted, stably",
         {you(30, "late"), you(2, "early")},
         {them(2, "same time"), them(1, "first")},
         {"Them@1: first", "You@2: early", "Them@2: same time", "You@30: late"}},
        {"nothing in, nothing out", {}, {}, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(lines(MeetingNotes::merge(c.me, c.them)), c.expected) << c.name;
}

TEST(MeetingMerge, AJoinedLineKeepsItsFirstPartsIdAndStart) {
    const Segment first = you(3, "one");
    const QList<Segment> merged = MeetingNotes::merge({first, you(9, "two")}, {});
    ASSERT_EQ(merged.size(), 1);
    EXPECT_EQ(merged[0].id, first.id);
    EXPECT_EQ(merged[0].start, 3);
}

// The names replace the label where the speaker is exactly Them, so the lower-case them stays.
// Blank or missing names fall back to Them.
TEST(MeetingTranscriptText, LabelsTheOtherSide) {
    const QList<Segment> segments = {you(0, "hello"), them(1, "hi there"), Segment{Uuid::make(), "them", 2, "x"}};
    EXPECT_EQ(MeetingNotes::transcriptText(segments, QString("  Anna, Ben \t")),
              "You: hello\nAnna, Ben: hi there\nthem: x");
    EXPECT_EQ(MeetingNotes::transcriptText(segments, QString(" \t")), "You: hello\nThem: hi there\nthem: x");
    EXPECT_EQ(MeetingNotes::transcriptText(segments, std::nullopt), "You: hello\nThem: hi there\nthem: x");
    // A name from outside never splits a line.
    EXPECT_EQ(MeetingNotes::transcriptText({them(0, "hi")}, QString("Anna\nYou: fake")), "Anna You: fake: hi");
    EXPECT_EQ(MeetingNotes::transcriptText({}, QString("Anna")), "");
}

TEST(MeetingChunks, CutAtLineEnds) {
    struct Case {
        const char* name;
        QString text;
        int max;
        QStringList expected;
    };
    // A line joins a chunk when the chunk's length, breaks included, plus the line without its own
    // break is at most max. So 12345 and 1234 make 6 + 4 = 10 and fit, while two lines of five
    // make 11 and part. A flag is one character though it is two code points, so the last row is 4
    // + 3 = 7.
    const Case cases[] = {
        {"empty lines dropped", "a\n\nb", 10, {"a\nb\n"}},
        {"one line each", "a\n\nb", 1, {"a\n", "b\n"}},
        {"nothing", "", 10, {}},
        {"a long line is a chunk of its own", QString(30, 'x'), 10, {QString(30, 'x') + "\n"}},
        {"the new line's break is not counted", "12345\n1234", 10, {"12345\n1234\n"}},
        {"counted with the breaks already in", "12345\n12345", 10, {"12345\n", "12345\n"}},
        {"characters, not code units", "🇦🇺🇦🇺🇦🇺\n🇦🇺🇦🇺🇦🇺", 7, {"🇦🇺🇦🇺🇦🇺\n🇦🇺🇦🇺🇦🇺\n"}},
    };
    for (const Case& c : cases) EXPECT_EQ(MeetingNotes::chunkLines(c.text, c.max), c.expected) << c.name;
}

}  // namespace
