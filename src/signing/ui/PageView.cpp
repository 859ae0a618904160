/*
 * Shows one rendered page and lets the user place, move, resize and remove marks on it. Marks are
 * stored in page points and turned into widget pixels only for drawing and hit tests, so they hold
 * at any widget size. Marks for every page share one list, and the selection is an index into it
 * that refers to a mark on the shown page. Mouse presses choose a drag mode, moves change the
 * selected rectangle, and the release reports it through placed.
 */
#include "signing/ui/PageView.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include "look/Theme.h"

namespace {
constexpr double kHandle = 10;       // the resize corner, in widget pixels
constexpr double kStampWidth = 160;  // a fresh signature's width, in points
constexpr double kWordsHeight = 18;  // a fresh name's or date's height, in points: about a line of print
constexpr double kSmallest = 24;     // in points
}  // namespace

PageView::PageView(QWidget* parent) : QWidget(parent) {
    setMouseTracking(true);
    // Without focus from a click the Delete and Backspace keys would not reach keyPressEvent.
    setFocusPolicy(Qt::ClickFocus);
}

QSize PageView::sizeHint() const { return QSize(600, 780); }

void PageView::setPage(const QImage& page, const QSizeF& points, int index) {
    page_ = page;
    points_ = points;
    index_ = index;
    // The selected mark may belong to the page being left, and a drag or Delete must not act on a
    // mark that is out of sight.
    selected_ = -1;
    drag_ = Drag::none;
    updateGeometry();
    update();
}

// With a null page_ nothing is painted and presses are ignored until setPage brings a picture
// back.
void PageView::dropPicture() {
    page_ = QImage();
    drag_ = Drag::none;
}

void PageView::clearMarks() {
    marks_.clear();
    selected_ = -1;
    update();
}

void PageView::setStamp(const QImage& stamp, const Signer::Placed& what) {
    stamp_ = stamp;
    what_ = what;
    update();
}

QList<Signer::Placed> PageView::placements() const {
    QList<Signer::Placed> out;
    for (const Mark& mark : marks_) out << mark.placed;
    return out;
}

std::optional<QRectF> PageView::place() const {
    if (selected_ < 0) return std::nullopt;
    return marks_[selected_].placed.rect;
}

// With nothing selected, a rectangle adds the current stamp as a new mark on the shown page, or
// does nothing if there is no stamp. No value removes the selected mark, and only that case emits
// placed.
void PageView::setPlace(const std::optional<QRectF>& place) {
    if (!place) return removeSelected();
    if (selected_ < 0) {
        if (stamp_.isNull()) return;
        Mark mark{what_, stamp_};
        mark.placed.page = index_;
        marks_ << mark;
        selected_ = int(marks_.size()) - 1;
    }
    marks_[selected_].placed.rect = clamp(*place);
    update();
}

void PageView::removeSelected() {
    if (selected_ < 0) return;
    marks_.removeAt(selected_);
    // Removal shifts the later marks down by one, so the old index would now select a different
    // mark.
    selected_ = -1;
    update();
    emit placed();
}

double PageView::scale() const {
    if (points_.isEmpty()) return 1;
    // The smaller ratio lets the whole page fit: 600 by 800 points in a widget of 420 by 540 gives
    // 0.7 and 0.675, so 0.675 is used.
    return std::min(width() / points_.width(), height() / points_.height());
}

QRectF PageView::toWidget(const QRectF& p) const {
    const double s = scale();
    return QRectF(p.x() * s, p.y() * s, p.width() * s, p.height() * s);
}

// The size is settled first because the limits on the position depend on it: on a page 600 wide, a
// mark 160 wide at 500 moves back to 440. The inner std::max calls keep each upper limit at or
// above its lower one, as std::clamp requires.
QRectF PageView::clamp(QRectF p) const {
    p.setWidth(std::clamp(p.width(), kSmallest, std::max(kSmallest, points_.width())));
    p.setHeight(std::clamp(p.height(), 1.0, std::max(1.0, points_.height())));
    p.moveLeft(std::clamp(p.left(), 0.0, std::max(0.0, points_.width() - p.width())));
    p.moveTop(std::clamp(p.top(), 0.0, std::max(0.0, points_.height() - p.height())));
    return p;
}

QRectF PageView::placeAt(const QPointF& at) const {
    const double s = scale();
    const double ratio = stamp_.isNull() ? 1.0 / 3 : double(stamp_.height()) / std::max(1, stamp_.width());
    // A signature is sized by its width; words by their height, so a long name is not set tiny.
    const bool words = !what_.signature;
    // Words drawn 960 by 240 have a ratio of 0.25 and come out 72 by 18 points; a signature of the
    // same shape comes out 160 by 40.
    const double w = words && ratio > 0 ? kWordsHeight / ratio : kStampWidth;
    const double h = w * ratio;
    return clamp(QRectF(at.x() / s - w / 2, at.y() / s - h / 2, w, h));
}

int PageView::markAt(const QPointF& at) const {
    // The topmost first: the last placed is drawn last.
    for (int i = int(marks_.size()) - 1; i >= 0; --i)
        if (marks_[i].placed.page == index_ && toWidget(marks_[i].placed.rect).contains(at)) return i;
    return -1;
}

void PageView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (page_.isNull()) return;
    const QRectF paper(0, 0, points_.width() * scale(), points_.height() * scale());
    painter.drawImage(paper, page_);
    painter.setPen(QPen(QColor(Theme::line()), 1));
    painter.drawRect(paper);
    for (int i = 0; i < marks_.size(); ++i) {
        const Mark& mark = marks_[i];
        if (mark.placed.page != index_) continue;
        const QRectF box = toWidget(mark.placed.rect);
        painter.drawImage(box, mark.picture);
        if (i != selected_) continue;
        painter.setPen(QPen(Theme::ringNS(), 1.5, Qt::DashLine));
        painter.drawRect(box);
        painter.fillRect(QRectF(box.bottomRight() - QPointF(kHandle, kHandle), QSizeF(kHandle, kHandle)),
                         Theme::ringNS());
    }
}

void PageView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || page_.isNull()) return;
    const QPointF at = event->position();
    if (selected_ >= 0) {
        const QRectF box = toWidget(marks_[selected_].placed.rect);
        // The corner is tested before any mark, so it still resizes when another mark lies over
        // it.
        if (QRectF(box.bottomRight() - QPointF(kHandle, kHandle), QSizeF(kHandle, kHandle)).contains(at)) {
            drag_ = Drag::resize;
            return;
        }
    }
    if (const int hit = markAt(at); hit >= 0) {
        selected_ = hit;
    } else {
        if (stamp_.isNull()) return;
        Mark mark{what_, stamp_};
        mark.placed.page = index_;
        mark.placed.rect = placeAt(at);
        marks_ << mark;
        selected_ = int(marks_.size()) - 1;
    }
    drag_ = Drag::move;
    // Keeps the distance from the mark's corner to the pointer, in widget pixels, so the mark does
    // not jump to the pointer on the first move.
    grab_ = at - toWidget(marks_[selected_].placed.rect).topLeft();
    update();
}

void PageView::mouseMoveEvent(QMouseEvent* event) {
    // Mouse tracking also sends moves with no button held, and these stop here.
    if (drag_ == Drag::none || selected_ < 0) return;
    const double s = scale();
    const QPointF at = event->position();
    QRectF& place = marks_[selected_].placed.rect;
    if (drag_ == Drag::move) {
        place = clamp(QRectF((at - grab_) / s, place.size()));
    } else {
        // The height follows the width: a mark of 160 by 40 pulled to 200 wide becomes 200 by 50.
        const double ratio = place.height() / std::max(1.0, place.width());
        const double w = std::max(kSmallest, at.x() / s - place.left());
        place = clamp(QRectF(place.topLeft(), QSizeF(w, w * ratio)));
    }
    update();
}

void PageView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || drag_ == Drag::none) return;
    drag_ = Drag::none;
    // Also sent after a click that merely selects a mark, which lets the owner update its buttons.
    emit placed();
}

void PageView::keyPressEvent(QKeyEvent* event) {
    if ((event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace) && selected_ >= 0) {
        removeSelected();
        return;
    }
    QWidget::keyPressEvent(event);
}
