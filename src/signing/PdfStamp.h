#pragma once
// Writing a signed copy: the signature picture stamped onto one page of a PDF as a form object of its
// own, drawn over the page's content; everything else in the document is carried over as it was. The
// original is never written to, and a copy is either complete or not there at all.
#include <QImage>
#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>

namespace PdfStamp {

enum class Result { ok, notPdf, encrypted, damaged, pageOutOfRange, unwritable, failed };

// What the user is told for each result but `ok`.
QString message(Result result);

struct Info {
    Result result = Result::failed;
    QList<QSizeF> pages;  // each page's size in points, when the result is `ok`
};
// Opens `path` for signing: refused when it is not a PDF, is encrypted or cannot be read.
Info inspect(const QString& path);

// Writes `target`, which must not exist yet, as `source` with `stamp` drawn on page `page` (from 0)
// over `rect` (points, from the page's top-left corner).
Result stamp(const QString& source, int page, const QRectF& rect, const QImage& stamp, const QString& target);

}  // namespace PdfStamp
