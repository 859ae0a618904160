#pragma once
// Writing a signed copy: the signature picture stamped onto one page of a PDF as a form object of its
// own, drawn over the page's content; everything else in the document is carried over as it was. The
// original is never written to, and a copy is either complete or not there at all.
#include <QImage>
#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QTransform>

namespace PdfStamp {

enum class Result { ok, notPdf, encrypted, damaged, pageOutOfRange, unwritable, failed };

// What the user is told for each result but `ok`.
QString message(Result result);

// A page as viewers show it: the part of the page's own space (points, y up) that is drawn, and how
// many quarter turns clockwise it is shown turned.
struct Shown {
    QRectF box;
    int quarterTurns = 0;
    // The page's size on screen: the box, its sides swapped when turned a quarter either way.
    QSizeF size() const;
    // The matrix that draws a picture's unit square (its top edge at 1) upright over `rect`, a
    // rectangle in points from the top-left corner of the page as shown.
    QTransform placement(const QRectF& rect) const;
};

struct Info {
    Result result = Result::failed;
    QList<QSizeF> pages;  // each page's size in points as shown, when the result is `ok`
};
// Opens `path` for signing: refused when it is not a PDF, is encrypted or cannot be read.
Info inspect(const QString& path);

// One picture to draw: on page `page` (from 0) over `rect` (points, from the top-left corner of the page
// as shown: its crop box, turned as it is).
struct Mark {
    int page = 0;
    QRectF rect;
    QImage picture;
};

// Writes `target`, which must not exist yet, as `source` with every mark drawn, in order; refused as a
// whole when any mark is empty or off the document. The copy gets the original's permissions.
Result stamp(const QString& source, const QList<Mark>& marks, const QString& target);
Result stamp(const QString& source, int page, const QRectF& rect, const QImage& stamp, const QString& target);

}  // namespace PdfStamp
