#include "screenshots/ui/ShotGrid.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

#include "screenshots/Thumbs.h"
#include "screenshots/ui/ShotTile.h"

namespace {
constexpr int kGap = 14, kMin = 190, kMax = 260;
}

ShotGrid::ShotGrid(QWidget* parent) : QWidget(parent) {
    setMouseTracking(true);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    thumbnails_.setInterval(0);
    connect(&thumbnails_, &QTimer::timeout, this, &ShotGrid::makeNextThumbnail);
    retry_.setSingleShot(true);
    retry_.setInterval(kRetryMs);
    connect(&retry_, &QTimer::timeout, this, qOverload<>(&QWidget::update));
}

void ShotGrid::setShots(const QList<Shot>& shots) {
    shots_ = shots;
    hover_.reset();
    missing_.clear();
    tries_.clear();
    updateGeometry();
    update();
}

std::pair<int, int> ShotGrid::columns(int width) {
    // As many columns of at least the minimum as fit, each widened up to the maximum.
    const int n = std::max(1, (width + kGap) / (kMin + kGap));
    const int w = std::min(kMax, (width - (n - 1) * kGap) / n);
    return {n, std::max(1, w)};
}

QRect ShotGrid::tileRect(int index) const {
    const auto [n, w] = columns(width());
    const int used = n * w + (n - 1) * kGap;
    const int left = (width() - used) / 2;  // the grid is centred
    const int row = index / n, col = index % n;
    return QRect(left + col * (w + kGap), row * (ShotTile::kHeight + kGap), w, ShotTile::kHeight);
}

std::optional<int> ShotGrid::tileAt(const QPoint& point) const {
    const auto [n, w] = columns(width());
    const int row = point.y() / (ShotTile::kHeight + kGap);
    for (int col = 0; col < n; ++col) {
        const int index = row * n + col;
        if (index >= shots_.size()) break;
        if (tileRect(index).contains(point)) return index;
    }
    return std::nullopt;
}

int ShotGrid::heightForWidth(int width) const {
    if (shots_.isEmpty()) return 0;
    const int n = columns(width).first;
    const int rows = int((shots_.size() + n - 1) / n);
    return rows * ShotTile::kHeight + (rows - 1) * kGap + 2;
}

QSize ShotGrid::sizeHint() const { return QSize(600, heightForWidth(600)); }

void ShotGrid::resizeEvent(QResizeEvent*) { updateGeometry(); }

void ShotGrid::paintEvent(QPaintEvent* event) {
    QPainter p(this);
    const QRect area = event->rect();
    const auto [n, w] = columns(width());
    const int rowHeight = ShotTile::kHeight + kGap;
    const int firstRow = std::max(0, area.top() / rowHeight), lastRow = area.bottom() / rowHeight;
    // A last row that is not full ends the walk, not the paint: the thumbnails still to make are asked
    // for below (the newest shot alone in its row once kept its placeholder for good).
    for (int row = firstRow; row <= lastRow; ++row)
        for (int col = 0; col < n; ++col) {
            const int index = row * n + col;
            if (index >= shots_.size()) break;
            const QRect r = tileRect(index);
            if (!r.intersects(area)) continue;
            const Shot& shot = shots_[index];
            const auto thumb = Thumbs::cached(shot);
            if (!thumb && !missing_.contains(index)) missing_.append(index);
            ShotTile::paint(p, r, shot, thumb ? &*thumb : nullptr, hover_ == index, this);
        }
    if (!missing_.isEmpty()) thumbnails_.start();
}

void ShotGrid::makeNextThumbnail() {
    // One picture per turn of the event loop, so scrolling and typing stay quick meanwhile.
    if (missing_.isEmpty()) {
        thumbnails_.stop();
        return;
    }
    const int index = missing_.takeFirst();
    // Every tile drawn without its picture gets one made: a tile painted into a grab (a page turning)
    // while the grid had no visible region was once dropped here and kept its placeholder for good.
    if (index < shots_.size()) {
        if (Thumbs::get(shots_[index])) {
            update(tileRect(index));
        } else if (tries_.value(index) < kRetries) {
            // A picture still being written (or saved over) is read again a little later.
            tries_[index] += 1;
            retry_.start();
        }
    }
    if (missing_.isEmpty()) thumbnails_.stop();
}

void ShotGrid::mouseMoveEvent(QMouseEvent* event) {
    const auto at = tileAt(event->position().toPoint());
    if (at == hover_) return;
    if (hover_) update(tileRect(*hover_).adjusted(-2, -2, 2, 4));
    hover_ = at;
    if (hover_) update(tileRect(*hover_).adjusted(-2, -2, 2, 4));
    setCursor(hover_ ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void ShotGrid::leaveEvent(QEvent*) {
    if (hover_) update(tileRect(*hover_).adjusted(-2, -2, 2, 4));
    hover_.reset();
}

void ShotGrid::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    const auto at = tileAt(event->position().toPoint());
    if (at && onOpen) onOpen(shots_[*at]);
}

void ShotGrid::contextMenuEvent(QContextMenuEvent* event) {
    const auto at = tileAt(event->pos());
    if (!at) return;
    const Shot shot = shots_[*at];
    QMenu* menu = ShotTile::menu(
        shot,
        [this, shot] {
            if (onOpen) onOpen(shot);
        },
        this);
    menu->popup(event->globalPos());
}
