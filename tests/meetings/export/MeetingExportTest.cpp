/*
 * Checks the texts and files a finished meeting is turned into: the clock and breakdown figures
 * first, then the Markdown, plain and formatted versions that contain them, and last the PDF. The
 * fixture holds one meeting whose figures are easy to work out by hand, and tests change it or a
 * copy of it. Markdown and plain text are compared in full, while the PDF is read back from disk
 * for its page count and size.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QLocale>
#include <QPdfDocument>
#include <QTextDocument>
#include <QTimeZone>
#include <cstdlib>
#include <ctime>

#include "core/Uuid.h"
#include "meetings/MeetingExport.h"
#include "support/TestHome.h"

namespace {

Segment line(const QString& speaker, double start, const QString& text) {
    return Segment{Uuid::make(), speaker, start, text};
}

class MeetingExportTest : public HomeTest {
protected:
    // Time zone and locale are fixed so that the date line does not depend on the machine. Setting
    // TZ alone is not enough, since the C library may keep the zone it read before; tzset makes it
    // read again.
    void SetUp() override {
        HomeTest::SetUp();
        ::setenv("TZ", "UTC", 1);
        ::tzset();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
        m.id = Uuid::make();
        m.title = "Launch plan";
        m.start = QDateTime(QDate(2026, 12, 14), QTime(14, 54, 18), QTimeZone::utc());
        m.seconds = 1800;
        m.app = "Zoom";
        m.status = "done";
        // The words come to 4 + 4 + 1 = 9, five of them from You: 5/9 shows as 56% and 4/9 as 44%.
        // The starts give one time under a minute, one over a minute and one over an hour.
        m.segments = {line("You", 5, "We ship on Friday"), line("Them", 75, "Sounds good to me"),
                      line("You", 3725, "Done")};
        m.summary = "The launch moves to Friday.";
        m.keyPoints = {"Friday launch"};
        m.decisions = {"Ship Friday"};
        m.actions = {"You: send the deck (by Thursday)"};
        // The outer spaces are there to be trimmed: the outputs say Ana.
        m.them = " Ana ";
    }
    Meeting m;
};

// Fractions of a second are cut off, not rounded, so 59.9 stays 0:59. Minutes get a leading zero
// once hours stand before them: 3725 is 3600 + 120 + 5, or 1:02:05.
TEST(MeetingClock, MinutesThenHours) {
    const std::pair<double, const char*> cases[] = {{0, "0:00"},        {59.9, "0:59"},    {75, "1:15"},
                                                    {3599, "59:59"},    {3600, "1:00:00"}, {3725, "1:02:05"},
                                                    {36000, "10:00:00"}};
    for (const auto& [seconds, text] : cases) EXPECT_EQ(MeetingNotes::clock(seconds), text) << seconds;
}

TEST_F(MeetingExportTest, BreakdownLine) {
    EXPECT_EQ(MeetingNotes::breakdownLine(m), "30 min · 9 words · You 56% / Ana 44% · 1 decision · 1 action");
    struct Case {
        const char* name;
        std::function<void(Meeting&)> edit;
        const char* line;
    };
    // Minutes are rounded to the nearest but are at least 1: 20 s would give 0 and is raised, 89 s
    // is 1.48 and gives 1, 90 s is 1.5 and gives 2. With no words there is no total to divide by,
    // so the shares are left out. A count of 1 takes the singular, 0 and 2 the plural. In the last
    // row the line break does not split, so one and two count as a single word and the total is 2.
    const Case cases[] = {
        {"20 s is a minute, no words no shares",
         [](Meeting& x) {
             x.seconds = 20;
             x.segments.clear();
             x.decisions.clear();
             x.actions.clear();
         },
         "1 min · 0 words · 0 decisions · 0 actions"},
        {"89 s", [](Meeting& x) { x.seconds = 89; }, "1 min · 9 words · You 56% / Ana 44% · 1 decision · 1 action"},
        {"90 s", [](Meeting& x) { x.seconds = 90; }, "2 min · 9 words · You 56% / Ana 44% · 1 decision · 1 action"},
        {"imported: no shares", [](Meeting& x) { x.imported = true; }, "30 min · 9 words · 1 decision · 1 action"},
        {"nobody named", [](Meeting& x) { x.them = " "; },
         "30 min · 9 words · You 56% / Them 44% · 1 decision · 1 action"},
        // A name is joined in as it is: a place marker in it is not filled with the figures after it.
        {"a name holding a place marker", [](Meeting& x) { x.them = "Q%1 team %2"; },
         "30 min · 9 words · You 56% / Q%1 team %2 44% · 1 decision · 1 action"},
        {"only spaces split words",
         [](Meeting& x) {
             x.segments = {line("You", 0, "one\ntwo three")};
             x.actions = {"a", "b"};
         },
         "30 min · 2 words · You 100% / Ana 0% · 1 decision · 2 actions"},
    };
    for (const Case& c : cases) {
        // Each row edits its own copy, so a change does not reach the next row.
        Meeting x = m;
        c.edit(x);
        EXPECT_EQ(MeetingNotes::breakdownLine(x), c.line) << c.name;
    }
    EXPECT_EQ(MeetingNotes::breakdown(m).words, 9);
    // The share itself is a fraction and stays unrounded; whole percents appear when the line is
    // written.
    EXPECT_NEAR(MeetingNotes::breakdown(m).youShare, 5.0 / 9.0, 1e-9);
}

TEST_F(MeetingExportTest, MarkdownAndPlainText) {
    const QString date = MeetingNotes::dateLine(m);
    EXPECT_EQ(date, "Monday, 14 December 2026, 14:54");
    // The app follows the date here but not in the plain text. Markdown also needs the blank line
    // between transcript lines, or it would run them into one paragraph; plain text gets by with a
    // single break.
    EXPECT_EQ(MeetingNotes::markdown(m, true),
              "# Launch plan\n" + date +
                  " · Zoom\n\n## Breakdown\n30 min · 9 words · You 56% / Ana 44% · 1 decision · 1 action\n\n"
                  "## Summary\nThe launch moves to Friday.\n\n### Key points\n- Friday launch\n\n"
                  "### Decisions\n- Ship Friday\n\n### Actions\n- [ ] You: send the deck (by Thursday)\n\n"
                  "## Transcript\n**You** (0:05): We ship on Friday\n\n**Ana** (1:15): Sounds good to me\n\n"
                  "**You** (1:02:05): Done");
    EXPECT_EQ(MeetingNotes::plain(m, true),
              "Launch plan\n" + date +
                  "\n\nBREAKDOWN\n30 min · 9 words · You 56% / Ana 44% · 1 decision · 1 action\n\n"
                  "SUMMARY\nThe launch moves to Friday.\n\nKey points\n• Friday launch\n\n"
                  "Decisions\n• Ship Friday\n\nActions\n☐ You: send the deck (by Thursday)\n\n"
                  "TRANSCRIPT\nYou (0:05): We ship on Friday\nAna (1:15): Sounds good to me\nYou (1:02:05): Done");

    // Only a title and a transcript: no empty sections, and the transcript heading even with no lines.
    Meeting bare = m;
    bare.summary.clear();
    bare.keyPoints.clear();
    bare.decisions.clear();
    bare.actions.clear();
    bare.segments.clear();
    bare.app.clear();
    EXPECT_EQ(MeetingNotes::markdown(bare, true), "# Launch plan\n" + date +
                                                      "\n\n## Breakdown\n30 min · 0 words · 0 decisions · 0 actions\n\n"
                                                      "## Transcript\n");
    EXPECT_FALSE(MeetingNotes::markdown(bare, false).contains("Transcript"));
    // The formatted version differs from Markdown: with no lines it leaves the heading out even
    // when the transcript is asked for.
    EXPECT_FALSE(MeetingNotes::rich(bare, true)->toPlainText().contains("Transcript"));
}

TEST_F(MeetingExportTest, TheFormattedNotesCarryTheirMarks) {
    const QString text = MeetingNotes::rich(m, true)->toPlainText();
    EXPECT_TRUE(text.startsWith("Launch plan\n"));
    EXPECT_TRUE(text.contains(MeetingNotes::dateLine(m) + " · Zoom"));
    EXPECT_TRUE(text.contains("•  Friday launch"));
    // Decisions carry a tick here, where the plain text gives them a bullet.
    EXPECT_TRUE(text.contains("✓  Ship Friday"));
    EXPECT_TRUE(text.contains("☐  You: send the deck (by Thursday)"));
    EXPECT_TRUE(text.contains("Ana (1:15): Sounds good to me"));
}

TEST_F(MeetingExportTest, APdfOfALongTranscriptRunsToSeveralA4Pages) {
    // The added lines start at 4000 s, after the last one at 3725, so the transcript stays in time
    // order.
    for (int i = 0; i < 400; ++i)
        m.segments << line(i % 2 ? "Them" : "You", 4000 + i * 10, "A line of the call " + QString::number(i));
    const QString path = QDir(TestHome::root()).filePath("notes.pdf");
    QString error;
    ASSERT_TRUE(MeetingNotes::pdf(m, true, path, error)) << error.toStdString();
    QPdfDocument pdf;
    ASSERT_EQ(pdf.load(path), QPdfDocument::Error::None);
    EXPECT_GT(pdf.pageCount(), 3);
    // A4 is 210 by 297 mm, which is about 595 by 842 points at 72 to the inch.
    EXPECT_NEAR(pdf.pagePointSize(0).width(), 595, 1);
    EXPECT_NEAR(pdf.pagePointSize(0).height(), 842, 1);

    QString shortError;
    // The same meeting without its transcript fits on one page, so the length above comes from the
    // transcript.
    ASSERT_TRUE(MeetingNotes::pdf(m, false, QDir(TestHome::root()).filePath("short.pdf"), shortError));
    QPdfDocument brief;
    ASSERT_EQ(brief.load(QDir(TestHome::root()).filePath("short.pdf")), QPdfDocument::Error::None);
    EXPECT_EQ(brief.pageCount(), 1);
}

// The folders in the path do not exist, and pdf reports that as a failure instead of making them.
TEST_F(MeetingExportTest, AnUnwritablePathFailsWithAMessage) {
    QString error;
    EXPECT_FALSE(MeetingNotes::pdf(m, true, QDir(TestHome::root()).filePath("no/such/folder/notes.pdf"), error));
    EXPECT_TRUE(error.startsWith("The file couldn't be saved"));
}

}  // namespace
