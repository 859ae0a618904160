#include "signing/ui/PageView.h"

#include <QMouseEvent>
#include <QPainter>

#include "look/Theme.h"

namespace {
constexpr double kHandle = 10;       // the resize corner, in widget pixels
constexpr double kStampWidth = 160;  // a fresh signature's width, in points
constexpr double kSmallest = 24;     // in points
}  // namespace

PageView::PageView(QWidget* parent) : QWidget(parent) { setMouseTracking(true); }

QSize PageView::sizeHint() const { return QSize(600, 780); }

void PageView::setPage(const QImage& page, const QSizeF& points) {
    page_ = page;
    points_ = points;
    place_.reset();
    updateGeometry();
    update();
}

void PageView::setStamp(const QImage& stamp) {
    stamp_ = stamp;
    if (place_ && !stamp_.isNull()) {
        // The place keeps its width and takes the new signature's shape.
        const double height = place_->width() * stamp_.height() / std::max(1, stamp_.width());
        place_ = clamp(QRectF(place_->topLeft(), QSizeF(place_->width(), height)));
    }
    update();
}

void PageView::setPlace(const std::optional<QRectF>& place) {
    place_ = place ? std::optional(clamp(*place)) : std::nullopt;
    update();
}

double PageView::scale() const {
    if (points_.isEmpty()) return 1;
    return std::min(width() / points_.width(), height() / points_.height());
}

QRectF PageView::toWidget(const QRectF& p) const {
    const double s = scale();
    return QRectF(p.x() * s, p.y() * s, p.width() * s, p.height() * s);
}

QRectF PageView::clamp(QRectF p) const {
    p.setWidth(std::clamp(p.width(), kSmallest, std::max(kSmallest, points_.width())));
    p.setHeight(std::clamp(p.height(), 1.0, std::max(1.0, points_.height())));
    p.moveLeft(std::clamp(p.left(), 0.0, std::max(0.0, points_.width() - p.width())));
    p.moveTop(std::clamp(p.top(), 0.0, std::max(0.0, points_.height() - p.height())));
    return p;
}

QRectF PageView::placeAt(const QPointF& at) const {
    const double s = scale();
    const double w = kStampWidth;
    const double h = stamp_.isNull() ? w / 3 : w * stamp_.height() / std::max(1, stamp_.width());
    return clamp(QRectF(at.x() / s - w / 2, at.y() / s - h / 2, w, h));
}

void PageView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (page_.isNull()) return;
    const QRectF paper(0, 0, points_.width() * scale(), points_.height() * scale());
    painter.drawImage(paper, page_);
    painter.setPen(QPen(QColor(Theme::line()), 1));
    painter.drawRect(paper);
    if (!place_) return;
    const QRectF box = toWidget(*place_);
    if (!stamp_.isNull()) painter.drawImage(box, stamp_);
    painter.setPen(QPen(Theme::ringNS(), 1.5, Qt::DashLine));
    painter.drawRect(box);
    painter.fillRect(QRectF(box.bottomRight() - QPointF(kHandle, kHandle), QSizeF(kHandle, kHandle)), Theme::ringNS());
}

void PageView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || page_.isNull()) return;
    const QPointF at = event->position();
    if (place_) {
        const QRectF box = toWidget(*place_);
        if (QRectF(box.bottomRight() - QPointF(kHandle, kHandle), QSizeF(kHandle, kHandle)).contains(at)) {
            drag_ = Drag::resize;
            return;
        }
        if (box.contains(at)) {
            drag_ = Drag::move;
            grab_ = at - box.topLeft();
            return;
        }
    }
    place_ = placeAt(at);
    drag_ = Drag::move;
    grab_ = at - toWidget(*place_).topLeft();
    update();
}

void PageView::mouseMoveEvent(QMouseEvent* event) {
    if (drag_ == Drag::none || !place_) return;
    const double s = scale();
    const QPointF at = event->position();
    if (drag_ == Drag::move) {
        place_ = clamp(QRectF((at - grab_) / s, place_->size()));
    } else {
        const double ratio = place_->height() / std::max(1.0, place_->width());
        const double w = std::max(kSmallest, at.x() / s - place_->left());
        place_ = clamp(QRectF(place_->topLeft(), QSizeF(w, w * ratio)));
    }
    update();
}

void PageView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || drag_ == Drag::none) return;
    drag_ = Drag::none;
    emit placed();
}
