/*
 * Turns a QTextDocument into the bytes of a .docx and saves them. Control runs from write() to
 * package() to documentXml(), which walks the blocks and hands each to paragraph(), which in turn
 * writes one run per fragment through runProperties() and runText(). They all write to a single
 * QXmlStreamWriter, so each helper has to close the elements it opens before it returns. package()
 * then zips that XML with two fixed parts in memory. Nothing reaches the disk until the whole
 * archive exists, and a failure along the way leaves its message in `error`.
 */
#include "meetings/WordDocument.h"

#include <zip.h>

#include <QColor>
#include <QFont>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextDocument>
#include <QTextFragment>
#include <QXmlStreamWriter>
#include <cmath>
#include <utility>
#include <vector>

#include "core/Files.h"

namespace {

// Readers know the elements by this exact URI, not by their prefix, so it must stay as it is,
// character for character. It is only an identifier and is not fetched.
const QString kW = QStringLiteral("http://schemas.openxmlformats.org/wordprocessingml/2006/main");

// Gives the type of each part in the package: .rels and .xml by extension, with the main document
// named on its own because plain XML would not mark it as a Word document. The part name here must
// match the entry name used in package().
const char* const kContentTypes =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
    "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
    "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
    "<Override PartName=\"/word/document.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>"
    "</Types>";

// The way in for a reader: it follows this relationship from the package root to find the main
// document. The target must match the entry name in package(), here without a leading slash.
const char* const kRelationships =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" "
    "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
    "Target=\"word/document.xml\"/>"
    "</Relationships>";

// XML 1.0 allows no control characters but tab and line ends, no unpaired surrogates and not U+FFFE/FFFF:
// such characters are left out rather than written into a file no reader would open.
QString xmlSafe(const QString& text) {
    // Works on UTF-16 units. A valid surrogate pair is copied whole and skips the later test, so
    // an emoji survives while half of one is dropped.
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            out += c;
            // The increment takes the low half as well, so the loop doesn't meet it again as a
            // lone surrogate.
            out += text[++i];
            continue;
        }
        const char16_t u = c.unicode();
        // Line feeds and carriage returns are dropped here too. A line break inside a block
        // reaches this code as U+2028, which passes and becomes an element in runText().
        if (c.isSurrogate() || u == 0xFFFE || u == 0xFFFF || (u < 0x20 && u != '\t')) continue;
        out += c;
    }
    return out;
}

// Writes only what the format sets, and leaves the rest to the reader's defaults.
// writeEmptyElement() keeps its tag open until the next element or text, which is why the
// attributes written after it still land on that element.
void runProperties(QXmlStreamWriter& xml, const QTextCharFormat& format) {
    xml.writeStartElement(kW, QStringLiteral("rPr"));
    const QStringList families = format.fontFamilies().toStringList();
    // Only the first family is used; any fallback families after it are not written.
    if (!families.isEmpty() && !families.front().isEmpty()) {
        xml.writeEmptyElement(kW, QStringLiteral("rFonts"));
        for (const char* slot : {"ascii", "hAnsi", "cs"}) xml.writeAttribute(kW, QLatin1String(slot), families.front());
    }
    // Bold is on or off in this format, so weights from DemiBold (600) up become bold and a Medium
    // (500) becomes regular.
    if (format.fontWeight() >= QFont::DemiBold) xml.writeEmptyElement(kW, QStringLiteral("b"));
    if (format.fontItalic()) xml.writeEmptyElement(kW, QStringLiteral("i"));
    if (format.fontUnderline()) {
        xml.writeEmptyElement(kW, QStringLiteral("u"));
        xml.writeAttribute(kW, QStringLiteral("val"), QStringLiteral("single"));
    }
    // A format without a text colour has no brush. Writing its colour anyway would force black on
    // text that should follow the default.
    if (format.foreground().style() != Qt::NoBrush) {
        xml.writeEmptyElement(kW, QStringLiteral("color"));
        // The format wants six hex digits without the hash: "#1a2b3c" becomes "1A2B3C".
        xml.writeAttribute(kW, QStringLiteral("val"), format.foreground().color().name().mid(1).toUpper());
    }
    // Zero means the format has no point size of its own. Otherwise 10.5 points gives 21, written
    // twice because complex scripts such as Arabic take their size from szCs.
    const double points = format.fontPointSize();
    if (points > 0) {
        // Sizes are in half points.
        const QString half = QString::number(std::lround(points * 2));
        xml.writeEmptyElement(kW, QStringLiteral("sz"));
        xml.writeAttribute(kW, QStringLiteral("val"), half);
        xml.writeEmptyElement(kW, QStringLiteral("szCs"));
        xml.writeAttribute(kW, QStringLiteral("val"), half);
    }
    xml.writeEndElement();
}

// The text of one run: tabs and line breaks inside a paragraph as their own elements.
void runText(QXmlStreamWriter& xml, const QString& text) {
    // Gathers plain characters until a tab, a line break or the end, so "a, tab, b" becomes a text
    // element, a tab element and a second text element. Flushing first keeps them in order.
    QString pending;
    const auto flush = [&] {
        if (pending.isEmpty()) return;
        xml.writeStartElement(kW, QStringLiteral("t"));
        // Without this, readers may trim spaces at the ends of a run, and words on either side of
        // a format change would run together.
        xml.writeAttribute(QStringLiteral("xml:space"), QStringLiteral("preserve"));
        xml.writeCharacters(pending);
        xml.writeEndElement();
        pending.clear();
    };
    for (const QChar c : xmlSafe(text)) {
        if (c == QLatin1Char('\t')) {
            flush();
            xml.writeEmptyElement(kW, QStringLiteral("tab"));
        } else if (c == QChar::LineSeparator) {
            flush();
            xml.writeEmptyElement(kW, QStringLiteral("br"));
        } else {
            pending += c;
        }
    }
    flush();
}

void paragraph(QXmlStreamWriter& xml, const QTextBlock& block) {
    xml.writeStartElement(kW, QStringLiteral("p"));
    const QTextBlockFormat format = block.blockFormat();
    // The paragraph's properties have to come before its runs. A block with no text still gets its
    // paragraph, so blank lines are kept.
    xml.writeStartElement(kW, QStringLiteral("pPr"));
    // Margins are in points, spacing in twentieths of a point.
    xml.writeEmptyElement(kW, QStringLiteral("spacing"));
    // A margin of 6 points is written as 120. Rounding is needed because the attribute takes whole
    // numbers.
    xml.writeAttribute(kW, QStringLiteral("before"), QString::number(std::lround(format.topMargin() * 20)));
    xml.writeAttribute(kW, QStringLiteral("after"), QString::number(std::lround(format.bottomMargin() * 20)));
    xml.writeEndElement();
    // A fragment is a stretch of text in one character format, so each one maps to a single run.
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        if (!fragment.isValid()) continue;
        xml.writeStartElement(kW, QStringLiteral("r"));
        runProperties(xml, fragment.charFormat());
        runText(xml, fragment.text());
        xml.writeEndElement();
    }
    xml.writeEndElement();
}

// Cleans up on every return from package(). The archive goes first, as it holds its own reference
// to the source; zip_discard() drops it without writing. The source is then released by the
// reference kept for reading.
struct Zip {
    zip_source_t* source = nullptr;
    zip_t* archive = nullptr;
    ~Zip() {
        if (archive) zip_discard(archive);
        if (source) zip_source_free(source);
    }
};

// The text belongs to the error object, so it is copied into a QString before that object is
// cleared.
QString zipError(zip_error_t* error) { return QString::fromUtf8(zip_error_strerror(error)); }

}  // namespace

namespace WordDocument {

QByteArray documentXml(const QTextDocument& document) {
    QByteArray out;
    QXmlStreamWriter xml(&out);
    xml.writeStartDocument(QStringLiteral("1.0"), true);
    // Declared before the root element so that the declaration lands on it and the elements below
    // share the "w" prefix.
    xml.writeNamespace(kW, QStringLiteral("w"));
    xml.writeStartElement(kW, QStringLiteral("document"));
    xml.writeStartElement(kW, QStringLiteral("body"));
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) paragraph(xml, block);
    // A4 with the PDF's margins (in twentieths of a point).
    xml.writeStartElement(kW, QStringLiteral("sectPr"));
    xml.writeEmptyElement(kW, QStringLiteral("pgSz"));
    xml.writeAttribute(kW, QStringLiteral("w"), QStringLiteral("11906"));
    xml.writeAttribute(kW, QStringLiteral("h"), QStringLiteral("16838"));
    xml.writeEmptyElement(kW, QStringLiteral("pgMar"));
    for (const auto& [side, value] :
         {std::pair{"top", "1000"}, std::pair{"right", "1120"}, std::pair{"bottom", "1000"}, std::pair{"left", "1120"}})
        xml.writeAttribute(kW, QLatin1String(side), QLatin1String(value));
    xml.writeEndElement();
    xml.writeEndElement();
    xml.writeEndElement();
    xml.writeEndDocument();
    return out;
}

std::optional<QByteArray> package(const QTextDocument& document, QString& error) {
    // Declared before `zip`, so it is destroyed after it: libzip reads these buffers without
    // copying them, up to the close or discard.
    const std::vector<std::pair<const char*, QByteArray>> parts = {
        {"[Content_Types].xml", QByteArray(kContentTypes)},
        {"_rels/.rels", QByteArray(kRelationships)},
        {"word/document.xml", documentXml(document)},
    };
    // Holds errors only while there is no archive to ask. Once one is open, its own error is read
    // instead.
    zip_error_t failure;
    zip_error_init(&failure);
    Zip zip;
    // Built in memory, so the file itself is written whole by one atomic save.
    zip.source = zip_source_buffer_create(nullptr, 0, 0, &failure);
    // ZIP_TRUNCATE starts a new archive rather than trying to read one from the empty buffer.
    if (zip.source) zip.archive = zip_open_from_source(zip.source, ZIP_TRUNCATE, &failure);
    if (zip.archive) zip_source_keep(zip.source);  // still ours to read after the archive closes
    if (!zip.archive) {
        error = QStringLiteral("The Word document couldn't be made: ") + zipError(&failure);
        zip_error_fini(&failure);
        return std::nullopt;
    }
    zip_error_fini(&failure);
    for (const auto& [name, bytes] : parts) {
        // The bytes live in `parts` until the archive is closed below.
        zip_source_t* data = zip_source_buffer(zip.archive, bytes.constData(), zip_uint64_t(bytes.size()), 0);
        // A successful add hands `data` to the archive. After a failed one it is still ours and
        // must be freed here, but freeing it after a success would free it twice.
        if (!data || zip_file_add(zip.archive, name, data, ZIP_FL_ENC_UTF_8) < 0) {
            if (data) zip_source_free(data);
            error = QStringLiteral("The Word document couldn't be made: ") + zipError(zip_get_error(zip.archive));
            return std::nullopt;
        }
    }
    // The entries are read and compressed here, not when they were added, so errors in doing so
    // appear only now. A failed close leaves the archive open, and Zip then discards it.
    if (zip_close(zip.archive) < 0) {
        error = QStringLiteral("The Word document couldn't be made: ") + zipError(zip_get_error(zip.archive));
        return std::nullopt;
    }
    // The close has already freed the archive; clearing the pointer keeps Zip from discarding it
    // again.
    zip.archive = nullptr;
    QByteArray out;
    // The finished archive is in the source's buffer. Going to the end first gives its size, and
    // the read below starts again from the beginning.
    if (zip_source_open(zip.source) < 0 || zip_source_seek(zip.source, 0, SEEK_END) < 0) {
        error = QStringLiteral("The Word document couldn't be made: ") + zipError(zip_source_error(zip.source));
        return std::nullopt;
    }
    const zip_int64_t size = zip_source_tell(zip.source);
    out.resize(qsizetype(size));
    // A failed size or a short read counts as failure, so a cut-off archive is never returned as
    // whole.
    const bool read = size >= 0 && zip_source_seek(zip.source, 0, SEEK_SET) == 0 &&
                      zip_source_read(zip.source, out.data(), zip_uint64_t(size)) == size;
    zip_source_close(zip.source);
    if (!read) {
        error = QStringLiteral("The Word document couldn't be made: ") + zipError(zip_source_error(zip.source));
        return std::nullopt;
    }
    return out;
}

bool write(const QTextDocument& document, const QString& path, QString& error) {
    // The package is complete before the path is touched, so a failure to build it leaves a file
    // already there as it was.
    const std::optional<QByteArray> bytes = package(document, error);
    if (!bytes) return false;
    if (!Files::writeAtomic(path, *bytes)) {
        error = QStringLiteral("The file couldn't be saved: ") + path;
        return false;
    }
    return true;
}

}  // namespace WordDocument
