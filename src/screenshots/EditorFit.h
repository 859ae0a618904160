#pragma once
// How the editor fits a picture into its drawing area, and where its window goes.
#include <QPointF>
#include <QRectF>
#include <QSizeF>

struct EditorFit {
    double scale = 1;
    QPointF origin;  // the picture's top-left corner in the view
    QSizeF picture;  // pixels; empty without a picture

    // A picture of `picture` pixels in a view of `view` points: at most 4 × enlarged, centred, 16 free at
    // the sides, 12 above and 32 below for the hint.
    static EditorFit of(const QSizeF& view, const QSizeF& picture);
    // A view point as a picture point, held inside the picture.
    QPointF toImage(const QPointF& view) const;
    QPointF toView(const QPointF& image) const;
    QRectF toView(const QRectF& image) const;
    QRectF shown() const;

    // The editor window's frame inside a screen's available area: half its width but at least 640 and
    // never wider than the area less 24, 12 from its right edge, 3 % of its height free above and below.
    static QRectF window(const QRectF& available);
};
