/*
 * Checks the export card of a meeting: the file names it proposes, when its buttons work, and what
 * Copy, Email and the three file formats produce. The main fixture stores one meeting and builds
 * cards whose desktop calls land in the test, so a click runs the card's code while the dialog's
 * answer, the revealed paths and the opened links stay in fixture members. A test sets the answer
 * or the mail flag first, clicks, then reads the card's note and those members. Message lifetimes
 * are driven by a manual clock, and written files are read back from the test home. The last test
 * finds the card inside a real meeting page.
 */
#include <gtest/gtest.h>
#include <zip.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMimeData>
#include <QPdfDocument>
#include <QPushButton>
#include <QTimeZone>
#include <QUrlQuery>

#include "core/Settings.h"
#include "core/Uuid.h"
#include "meetings/MeetingExport.h"
#include "meetings/MeetingStore.h"
#include "meetings/ui/MeetingDetail.h"
#include "meetings/ui/MeetingExportCard.h"
#include "meetings/ui/MeetingPageFixture.h"
#include "support/ManualClock.h"
#include "support/TestHome.h"

namespace {

// Has a summary, an action and a transcript, so the result can be exported as it is; tests that
// need less clear fields afterwards. The id is new on each call, so several of these can sit in
// one store.
Meeting noted(const QString& title) {
    Meeting m;
    m.id = Uuid::make();
    m.title = title;
    m.start = QDateTime(QDate(2026, 3, 3), QTime(9, 0), QTimeZone::utc());
    m.seconds = 900;
    m.status = "done";
    m.summary = "The launch moves to Friday.";
    m.actions = {"Send the deck"};
    // These words occur in no other field, so finding them in an export shows that the transcript
    // was included, although the summary also mentions Friday.
    m.segments = {Segment{Uuid::make(), "You", 5, "We ship on Friday"}};
    return m;
}

// Returns the main text part of a Word file, which is a zip archive with its body in
// word/document.xml. Any failure gives an empty array, so a caller's contains() check fails
// instead of the helper having to report an error.
QByteArray documentPart(const QString& path) {
    int failure = 0;
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &failure);
    if (!archive) return {};
    QByteArray out;
    zip_stat_t stat;
    if (zip_stat(archive, "word/document.xml", 0, &stat) == 0) {
        if (zip_file_t* file = zip_fopen(archive, "word/document.xml", 0)) {
            // The size in the zip entry is the uncompressed one, so the buffer holds the whole
            // part and a single read is enough.
            out.resize(qsizetype(stat.size));
            // zip_fread returns -1 on error and may return fewer bytes than asked, hence the
            // signed comparison; a partial part is dropped rather than searched.
            if (zip_fread(file, out.data(), stat.size) != zip_int64_t(stat.size)) out.clear();
            zip_fclose(file);
        }
    }
    // Frees the archive without writing anything back, which suits a file opened read-only.
    zip_discard(archive);
    return out;
}

class MeetingExportCardTest : public HomeTest {
protected:
    void SetUp() override {
        HomeTest::SetUp();
        store.add(meeting);
    }
    // A card whose desktop is the test's: the dialog answers `answer`, and what it was asked is kept.
    std::unique_ptr<MeetingExportCard> card(const QUuid& id) {
        // The callbacks capture the fixture, so a card must not outlive the test. The tests keep
        // it in a local pointer, which goes before the fixture does.
        MeetingExportCard::Desktop desktop;
        desktop.choose = [this](QFileDialog& dialog) -> std::optional<QString> {
            // fileNameEdit is the object name Qt gives the name field of its own file dialog. If
            // there is no such field an empty name is recorded, and the comparison in the test
            // fails without a null dereference.
            auto* edit = dialog.findChild<QLineEdit*>("fileNameEdit");
            offered << (edit ? edit->text() : QString());
            filters << dialog.nameFilters();
            // Read at the moment of the click, so a test has to set it beforehand. The dialog
            // itself is never run; an empty optional stands for Cancel.
            return answer;
        };
        desktop.reveal = [this](const QString& path) { revealed << path; };
        desktop.hasMailApp = [this] { return mailApp; };
        desktop.openUrl = [this](const QUrl& url) {
            opened << url;
            return true;
        };
        return std::make_unique<MeetingExportCard>(store, id, nullptr, desktop);
    }
    QString home(const QString& name) const { return QDir(TestHome::root()).filePath(name); }

    // Declared before the store, so it is constructed first and destroyed after it.
    ManualClock clock;
    MeetingStore store;
    // The slash is deliberate: it may stay in the exported text but has to be replaced in a file
    // name.
    Meeting meeting = noted("Q3/Q4 review");
    std::optional<QString> answer;
    QStringList offered;
    QList<QStringList> filters;
    QStringList revealed;
    bool mailApp = true;
    QList<QUrl> opened;
};

// A slash becomes a dash, leading dots go, and a title with nothing left falls back to "Meeting".
// So ".plan" gives "plan.pdf", while "..." is emptied and gives "Meeting.docx". Dots elsewhere are
// kept, which is why "v1.2 notes." ends in two dots once the extension is added.
TEST(MeetingExportNames, TheOfferedFileName) {
    const struct {
        const char* title;
        const char* extension;
        const char* name;
    } cases[] = {
        {"Q3/Q4 review", "pdf", "Q3-Q4 review.pdf"},
        {"Q3/Q4 review", "docx", "Q3-Q4 review.docx"},
        {"Q3/Q4 review", "md", "Q3-Q4 review.md"},
        {"/etc/passwd", "md", "-etc-passwd.md"},
        {"", "md", "Meeting.md"},     // never only ".md": a hidden file
        {"   ", "md", "Meeting.md"},  // nor a name of blanks
        {".plan", "pdf", "plan.pdf"},
        {"...", "docx", "Meeting.docx"},
        {"v1.2 notes.", "md", "v1.2 notes..md"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MeetingExportCard::proposedName(c.title, c.extension), c.name) << c.title << " " << c.extension;
}

TEST(MeetingExportNames, OneFileTypePerExtension) {
    EXPECT_TRUE(MeetingExportCard::filterFor("pdf").endsWith("(*.pdf)"));
    EXPECT_TRUE(MeetingExportCard::filterFor("docx").endsWith("(*.docx)"));
    EXPECT_TRUE(MeetingExportCard::filterFor("md").endsWith("(*.md)"));
    // An extension the card has no type for still gets a usable filter.
    EXPECT_EQ(MeetingExportCard::filterFor("zzq"), "All files (*)");
}

// Either a summary or a transcript is enough. The action from noted() stays in place in all four
// cases, so "neither" also shows that actions alone do not enable the buttons.
TEST_F(MeetingExportCardTest, ButtonsNeedATranscriptOrASummary) {
    const struct {
        const char* name;
        bool segments;
        bool summary;
        bool enabled;
    } cases[] = {{"both", true, true, true},
                 {"summary only", false, true, true},
                 {"transcript only", true, false, true},
                 {"neither", false, false, false}};
    for (const auto& c : cases) {
        Meeting m = noted("t");
        if (!c.segments) m.segments.clear();
        if (!c.summary) m.summary.clear();
        store.add(m);
        auto view = card(m.id);
        for (const char* label : {"Copy", "Email", "PDF", "Word", "Markdown"}) {
            // An assertion rather than an expectation, because the next line dereferences the
            // button.
            ASSERT_TRUE(view->button(label)) << label;
            EXPECT_EQ(view->button(label)->isEnabled(), c.enabled) << c.name << " " << label;
        }
        // The box stays usable even with nothing to export, since it changes a setting shared by
        // all meetings and not this one.
        EXPECT_TRUE(view->transcriptBox()->isEnabled()) << c.name;
    }
    // The card follows the store: a transcript arriving enables it.
    Meeting empty = noted("empty");
    empty.segments.clear();
    empty.summary.clear();
    store.add(empty);
    auto view = card(empty.id);
    EXPECT_FALSE(view->button("Copy")->isEnabled());
    store.update(empty.id, [](Meeting& m) { m.summary = "Now there are notes."; });
    // Lets queued events run before the check, in case the card refreshes through the event loop.
    QApplication::processEvents();
    EXPECT_TRUE(view->button("Copy")->isEnabled());
}

// Three cards cover the ways the setting travels: the one clicked writes it, one already open
// picks up the change, and one made afterwards starts with it.
TEST_F(MeetingExportCardTest, TheTranscriptBoxIsOneSettingForEveryMeeting) {
    auto one = card(meeting.id);
    auto two = card(meeting.id);
    EXPECT_FALSE(one->transcriptBox()->isChecked());
    one->transcriptBox()->click();
    QApplication::processEvents();
    EXPECT_TRUE(Settings::shared().boolean("exportTranscript", false));
    EXPECT_TRUE(two->transcriptBox()->isChecked());
    EXPECT_TRUE(card(meeting.id)->transcriptBox()->isChecked());
}

TEST_F(MeetingExportCardTest, CopyPutsTheNotesOnTheClipboardWithOrWithoutTheTranscript) {
    auto view = card(meeting.id);
    view->button("Copy")->click();
    EXPECT_EQ(view->note(), "Copied");
    const QMimeData* data = QApplication::clipboard()->mimeData();
    ASSERT_TRUE(data);
    // Both forms are offered together: HTML for programs that take formatting and plain text for
    // the rest.
    EXPECT_TRUE(data->hasHtml());
    EXPECT_TRUE(data->text().contains("Send the deck"));
    EXPECT_FALSE(data->text().contains("We ship on Friday"));
    // Set directly and not through the box, with no event processing before the click, so the copy
    // has to use the value current at that moment.
    Settings::shared().set("exportTranscript", true);
    view->button("Copy")->click();
    EXPECT_TRUE(QApplication::clipboard()->text().contains("We ship on Friday"));
}

TEST_F(MeetingExportCardTest, AMessageStaysTwoSecondsUnlessTheSameOneCameAgain) {
    auto view = card(meeting.id);
    // "Copied", then "Saved" within 2 s: "Saved" at once, for its full 2 s.
    view->flash("Copied");
    // "Saved" begins at 1 s and is due to go at 3 s. The check at 2.5 s comes after the first
    // message's own end at 2 s, so that earlier timer must not clear the newer text; at exactly 3
    // s the note is gone.
    clock.advance(1);
    view->flash("Saved");
    EXPECT_EQ(view->note(), "Saved");
    clock.advance(1.5);
    EXPECT_EQ(view->note(), "Saved");
    clock.advance(0.5);
    EXPECT_EQ(view->note(), std::nullopt);

    // The same text twice 1 s apart goes 2 s after the first.
    view->flash("Copied");
    clock.advance(1);
    // Repeating the text does not restart its time. The note is still there at 1.99 s and gone at
    // 2.01 s, counted from the first call.
    view->flash("Copied");
    clock.advance(0.99);
    EXPECT_EQ(view->note(), "Copied");
    clock.advance(0.02);
    EXPECT_EQ(view->note(), std::nullopt);

    // A card closed before its message goes is left alone by the timer.
    view->flash("Copied");
    // Destroys the card with its message still pending; the advance then passes the moment the
    // message was due, which must not touch the dead card.
    view.reset();
    clock.advance(2);
}

TEST_F(MeetingExportCardTest, EachFormatIsSavedWhereTheUserPicksAndReadsBack) {
    // Switched on for all three formats, so the files read back below should hold the transcript
    // as well as the notes.
    Settings::shared().set("exportTranscript", true);
    auto view = card(meeting.id);
    const struct {
        const char* label;
        const char* extension;
    } formats[] = {{"PDF", "pdf"}, {"Word", "docx"}, {"Markdown", "md"}};
    for (const auto& f : formats) {
        const QString path = home(QString("picked.") + f.extension);
        // Each format gets a path of its own, so the files can be told apart when they are read
        // back after the loop.
        answer = path;
        view->button(f.label)->click();
        EXPECT_EQ(offered.back(), QString("Q3-Q4 review.") + f.extension);
        EXPECT_EQ(filters.back(), QStringList{MeetingExportCard::filterFor(f.extension)});
        EXPECT_EQ(view->note(), "Saved") << f.label;
        EXPECT_EQ(revealed.back(), path);
    }
    QFile md(home("picked.md"));
    ASSERT_TRUE(md.open(QIODevice::ReadOnly));
    // Markdown is compared whole with what the generator gives. The Word file is only searched for
    // the title and a transcript line, and the PDF is loaded and its pages counted.
    EXPECT_EQ(QString::fromUtf8(md.readAll()), MeetingNotes::markdown(meeting, true));
    const QByteArray document = documentPart(home("picked.docx"));
    // The title keeps its slash inside the document, although the proposed file name has a dash
    // there.
    EXPECT_TRUE(document.contains("Q3/Q4 review"));
    EXPECT_TRUE(document.contains("We ship on Friday"));
    QPdfDocument pdf;
    ASSERT_EQ(pdf.load(home("picked.pdf")), QPdfDocument::Error::None);
    EXPECT_EQ(pdf.pageCount(), 1);
    EXPECT_TRUE(TestHome::logLinesStarting("export failed").isEmpty());
}

TEST_F(MeetingExportCardTest, CancellingWritesNothingAndSaysNothing) {
    auto view = card(meeting.id);
    answer = std::nullopt;
    view->button("Word")->click();
    // The dialog was asked once, so the empty results below come from the cancel and not from a
    // click that did nothing.
    EXPECT_EQ(offered.size(), 1);
    EXPECT_EQ(view->note(), std::nullopt);
    EXPECT_TRUE(revealed.isEmpty());
    EXPECT_TRUE(QDir(TestHome::root()).entryList({"*.docx"}, QDir::Files).isEmpty());
    EXPECT_TRUE(TestHome::logLinesStarting("export failed").isEmpty());
}

TEST_F(MeetingExportCardTest, AFileThatCannotBeWrittenIsLoggedAndNotShown) {
    auto view = card(meeting.id);
    for (const char* label : {"PDF", "Word", "Markdown"}) {
        // The parent folders do not exist, so opening the file for writing fails in each format.
        answer = home("no/such/folder/notes");
        view->button(label)->click();
        EXPECT_EQ(view->note(), "Couldn't save") << label;
    }
    EXPECT_TRUE(revealed.isEmpty());
    const QStringList lines = TestHome::logLinesStarting("export failed: ");
    // One log line per button shows that each format made its own attempt; the note alone could
    // not, as its text is the same each time.
    ASSERT_EQ(lines.size(), 3);
    for (const QString& line : lines) EXPECT_TRUE(line.contains("couldn't be saved")) << line.toStdString();
}

TEST_F(MeetingExportCardTest, EmailOpensTheMailWithTheTitleAndPutsThePlainNotesOnTheClipboard) {
    // A known text on the clipboard makes it visible whether a failed mail attempt overwrote it.
    QApplication::clipboard()->setText("before");
    auto view = card(meeting.id);
    mailApp = false;
    view->button("Email")->click();
    EXPECT_EQ(view->note(), "No mail app");
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_EQ(QApplication::clipboard()->text(), "before");

    // Lets "No mail app" run out before the next message is expected.
    clock.advance(2);
    mailApp = true;
    // An unescaped ampersand would split the link's query in two, so this title shows that the
    // subject is encoded: decoded, it must come back as one single pair.
    store.update(meeting.id, [](Meeting& m) { m.title = "Launch & budget"; });  // as the title field stores it
    for (const bool transcript : {false, true}) {
        view->transcriptBox()->setChecked(transcript);
        opened.clear();
        view->button("Email")->click();
        ASSERT_EQ(opened.size(), 1);
        // The link goes on command lines: the title and nothing of the notes.
        const QUrlQuery query(opened.front());
        EXPECT_EQ(query.queryItems(QUrl::FullyDecoded),
                  (QList<QPair<QString, QString>>{{"subject", "Launch & budget"}}));
        // Read from the store again, because the fixture's own copy still has the old title.
        EXPECT_EQ(QApplication::clipboard()->text(), MeetingNotes::plain(*store.get(meeting.id), transcript));
        EXPECT_EQ(view->note(), "Notes on the clipboard");
    }
    // The message stays while the mail program opens over the page.
    clock.advance(7.5);
    EXPECT_EQ(view->note(), "Notes on the clipboard");
    // The clock has stood still since the message first appeared, so these two steps place its end
    // between 7.5 s and 8.5 s, well past the 2 s of the other messages.
    clock.advance(1);
    EXPECT_EQ(view->note(), std::nullopt);
}

// A mail program is reported but opening the link fails. The notes may reach the clipboard only
// after a successful open, or the user would lose what was there for nothing.
TEST_F(MeetingExportCardTest, AMailProgramThatCannotBeStartedLeavesTheClipboardAlone) {
    QApplication::clipboard()->setText("before");
    MeetingExportCard::Desktop desktop;
    desktop.hasMailApp = [] { return true; };
    desktop.openUrl = [](const QUrl&) { return false; };
    MeetingExportCard view(store, meeting.id, nullptr, desktop);
    view.button("Email")->click();
    EXPECT_EQ(view.note(), "No mail app");
    EXPECT_EQ(QApplication::clipboard()->text(), "before");
}

// Gives the page test a suite name of its own; it uses the page fixture's store and controller,
// not the card fixture above.
class MeetingPageExportTest : public MeetingPageTest {};

TEST_F(MeetingPageExportTest, AMeetingsPageCarriesItsExportCard) {
    Meeting m = meeting("Launch review", {"We ship on Friday"});
    store->add(m);
    MeetingDetail page(*store, *controller, m.id, std::nullopt, [] {});
    page.resize(900, 600);
    page.show();
    const QList<MeetingExportCard*> cards = page.findChildren<MeetingExportCard*>();
    ASSERT_EQ(cards.size(), 1);
    EXPECT_TRUE(cards.front()->isVisibleTo(&page));
    // The page builds this card itself, so no test desktop is in place; Copy needs neither the
    // file dialog nor a mail program.
    cards.front()->button("Copy")->click();
    EXPECT_EQ(cards.front()->note(), "Copied");
    EXPECT_TRUE(QApplication::clipboard()->text().contains("Launch review"));
}

}  // namespace
