#pragma once
// A formatted document as a Word (.docx) file: a minimal Office Open XML package (content types, the
// package's one relationship and the document part) zipped by libzip. Each block becomes a paragraph and
// each run of one format a run with its font, size, weight, slant and colour, so headings, bold text,
// bullets, task boxes and paragraphs come across as they are drawn.
#include <QByteArray>
#include <QString>
#include <optional>

class QTextDocument;

namespace WordDocument {

// The document part (word/document.xml) of `document`.
QByteArray documentXml(const QTextDocument& document);
// The whole package, or none with `error` when it cannot be made.
std::optional<QByteArray> package(const QTextDocument& document, QString& error);
// The package written whole and atomically at `path`; false with `error` when it cannot be.
bool write(const QTextDocument& document, const QString& path, QString& error);

}  // namespace WordDocument
