/*
 * Works out plain geometry for the editor: the scale and offset that map picture to view, the way
 * back, and the window's frame.
 */
#include "screenshots/EditorFit.h"

#include <algorithm>

EditorFit EditorFit::of(const QSizeF& view, const QSizeF& picture) {
    EditorFit fit;
    fit.picture = picture.isValid() ? picture : QSizeF(0, 0);
    const double w = fit.picture.width(), h = fit.picture.height();
    // A 1600 × 1200 picture in an 832 × 644 view: 800 / 1600 and 600 / 1200 both give 0.5, and the
    // origin becomes (16, 12).
    if (w > 0 && h > 0) fit.scale = std::min(4.0, std::min((view.width() - 32) / w, (view.height() - 44) / h));
    fit.origin = QPointF((view.width() - w * fit.scale) / 2, (view.height() - 44 - h * fit.scale) / 2 + 12);
    return fit;
}

QPointF EditorFit::toImage(const QPointF& p) const {
    return QPointF(std::min(picture.width(), std::max(0.0, (p.x() - origin.x()) / scale)),
                   std::min(picture.height(), std::max(0.0, (p.y() - origin.y()) / scale)));
}

QPointF EditorFit::toView(const QPointF& p) const { return origin + p * scale; }

QRectF EditorFit::toView(const QRectF& r) const { return QRectF(toView(r.topLeft()), r.size() * scale); }

QRectF EditorFit::shown() const { return QRectF(origin, picture * scale); }

QRectF EditorFit::window(const QRectF& available) {
    const double W = available.width();
    // A screen 1920 wide gives 960; one 600 wide gives 576.
    const double w = std::max(std::min(W - 24, W / 2), std::min(W - 24, 640.0));
    return QRectF(available.right() - w - 12, available.top() + 0.03 * available.height(), w,
                  0.94 * available.height());
}
