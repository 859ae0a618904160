/*
 * Checks that formatted notes, saved as a Word package, can be opened again and say the same as
 * before. Two helpers read the result back: one unpacks a part of the zip, the other turns its XML
 * into text and bold flags. The first test goes the whole way from meeting to formatted document
 * to file and back, the second looks at the XML of a small document without a file, and the last
 * at a write that fails.
 */
#include <gtest/gtest.h>
#include <zip.h>

#include <QDir>
#include <QFile>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimeZone>
#include <QXmlStreamReader>
#include <optional>

#include "core/Uuid.h"
#include "meetings/MeetingExport.h"
#include "meetings/WordDocument.h"
#include "support/TestHome.h"

namespace {

// One entry of a zip file, read with the same library a reader of the file would use.
std::optional<QByteArray> entry(const QString& zipPath, const char* name) {
    int failure = 0;
    // ZIP_CHECKCONS makes libzip refuse an archive whose headers disagree, so a damaged package
    // gives nullopt and fails the caller's assertion.
    zip_t* archive = zip_open(QFile::encodeName(zipPath).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &failure);
    if (!archive) return std::nullopt;
    std::optional<QByteArray> out;
    zip_stat_t stat;
    if (zip_stat(archive, name, 0, &stat) == 0) {
        if (zip_file_t* file = zip_fopen(archive, name, 0)) {
            QByteArray bytes(qsizetype(stat.size), '\0');
            // A short read leaves the result empty, so part of an entry is not passed off as the
            // whole.
            if (zip_fread(file, bytes.data(), stat.size) == zip_int64_t(stat.size)) out = bytes;
            zip_fclose(file);
        }
    }
    // zip_discard frees the archive without writing anything back.
    zip_discard(archive);
    return out;
}

// A paragraph of the document part: its text and whether each run of it is bold.
struct Paragraph {
    QString text;
    QList<bool> bold;
};

// The paragraphs of a well-formed document part; none when the XML is not well formed.
std::optional<QList<Paragraph>> paragraphs(const QByteArray& xml) {
    // Elements are matched by namespace as well as name, so the prefix chosen in the XML does not
    // matter.
    const QString w = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
    QXmlStreamReader reader(xml);
    QList<Paragraph> out;
    bool inText = false;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement() && reader.namespaceUri() == w) {
            if (reader.name() == u"p") out << Paragraph{};
            // Relies on a run lying inside a paragraph and a bold mark inside a run, since back()
            // needs a list that is not empty. A run starts as not bold, and a mark found inside it
            // switches its flag.
            if (reader.name() == u"r") out.back().bold << false;
            if (reader.name() == u"b") out.back().bold.back() = true;
            if (reader.name() == u"tab") out.back().text += '\t';
            // Characters count inside a t element alone, so white space between elements is not
            // taken for text.
            inText = reader.name() == u"t";
        } else if (reader.isEndElement()) {
            inText = false;
        } else if (reader.isCharacters() && inText) {
            out.back().text += reader.text();
        }
    }
    // atEnd is also true after an error, so broken XML stops the loop with a partial list, which
    // is thrown away here.
    if (reader.hasError()) return std::nullopt;
    return out;
}

class WordDocumentTest : public HomeTest {
protected:
    QString path(const char* name) const { return QDir(TestHome::root()).filePath(name); }
};

TEST_F(WordDocumentTest, TheMeetingsNotesAsAWordPackage) {
    Meeting m;
    m.id = Uuid::make();
    m.title = "Q&A <draft> \"final\"";
    m.start = QDateTime(QDate(2026, 12, 14), QTime(14, 54), QTimeZone::utc());
    m.seconds = 600;
    m.status = "done";
    // The space after \x01 is needed: a hex escape takes in every hex digit that follows, and D is
    // one.
    m.summary = QString("Tom & Jerry agreed.\x01 Done.");  // a control character no XML may hold
    m.keyPoints = {"Friday launch"};
    m.actions = {"Send the deck"};
    m.segments = {Segment{Uuid::make(), "You", 5, "We ship on Friday"}};
    const QString file = path("notes.docx");
    QString error;
    ASSERT_TRUE(WordDocument::write(*MeetingNotes::rich(m, true), file, error)) << error.toStdString();

    // The three parts a word processor needs, under their fixed names.
    const auto types = entry(file, "[Content_Types].xml");
    ASSERT_TRUE(types);
    EXPECT_TRUE(types->contains("PartName=\"/word/document.xml\""));
    const auto rels = entry(file, "_rels/.rels");
    ASSERT_TRUE(rels);
    EXPECT_TRUE(rels->contains("Target=\"word/document.xml\""));
    const auto document = entry(file, "word/document.xml");
    ASSERT_TRUE(document);
    EXPECT_TRUE(document->contains("Q&amp;A &lt;draft&gt;"));

    const auto read = paragraphs(*document);
    ASSERT_TRUE(read) << "not well-formed XML";
    QStringList texts;
    for (const Paragraph& p : *read) texts << p.text;
    // Every paragraph of the formatted notes, in order, the title as it was typed.
    EXPECT_EQ(texts.join('\n'), MeetingNotes::rich(m, true)->toPlainText().remove(QChar(0x01)));
    EXPECT_EQ(texts.front(), m.title);
    EXPECT_TRUE(texts.contains("Tom & Jerry agreed. Done."));
    EXPECT_TRUE(texts.contains("•  Friday launch"));
    EXPECT_TRUE(texts.contains("☐  Send the deck"));
    EXPECT_TRUE(texts.contains("You (0:05): We ship on Friday"));

    // Headings are bold, their text is not.
    const auto at = [&](const QString& text) { return (*read)[texts.indexOf(text)]; };
    // A list of one flag also means that the heading is a single run.
    EXPECT_EQ(at("Summary").bold, QList<bool>{true});
    EXPECT_EQ(at("Key points").bold, QList<bool>{true});
    EXPECT_EQ(at("•  Friday launch").bold, QList<bool>{false});

    // Without the transcript, no transcript.
    ASSERT_TRUE(WordDocument::write(*MeetingNotes::rich(m, false), file, error));
    // The second write went to the same path, so this reads the package that replaced the first.
    EXPECT_FALSE(entry(file, "word/document.xml")->contains("We ship on Friday"));
}

TEST_F(WordDocumentTest, RunsKeepTheirFormatAndTabs) {
    QTextDocument document;
    QTextCursor cursor(&document);
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    bold.setFontPointSize(15);
    bold.setForeground(QColor(85, 85, 85));
    cursor.insertText("Heading", bold);
    // The plain format is passed explicitly, or the text would take on the cursor's bold. The tab
    // does not make a run of its own, so two flags are expected.
    cursor.insertText("\tplain", QTextCharFormat());
    const QByteArray xml = WordDocument::documentXml(document);
    const auto read = paragraphs(xml);
    ASSERT_TRUE(read);
    ASSERT_EQ(read->size(), 1);
    EXPECT_EQ(read->front().text, "Heading\tplain");
    EXPECT_EQ(read->front().bold, (QList<bool>{true, false}));
    EXPECT_TRUE(xml.contains("<w:sz w:val=\"30\"/>"));  // half points
    // 85 is 55 in hex, once each for red, green and blue.
    EXPECT_TRUE(xml.contains("<w:color w:val=\"555555\"/>"));
}

// The missing folders are not created, so the write fails and there is nothing at the path
// afterwards.
TEST_F(WordDocumentTest, AnUnwritablePathFailsWithAMessageAndLeavesNoFile) {
    QTextDocument document("Notes");
    const QString file = path("no/such/folder/notes.docx");
    QString error;
    EXPECT_FALSE(WordDocument::write(document, file, error));
    EXPECT_TRUE(error.startsWith("The file couldn't be saved"));
    EXPECT_FALSE(QFile::exists(file));
}

}  // namespace
