/*
 * Covers one screen with its frozen picture and turns mouse and keys into an answer: a rectangle
 * or none. Positions come in three spaces: local to the panel, global (local plus origin_) and
 * top-left space, in which answers are given and hovered_ is kept. The handlers record the drag,
 * the pointer and the hovered window and ask for a repaint; paintEvent draws from that state
 * alone. Answers leave through end, which defers the callback to the event loop.
 */
#include "screenshots/ui/PickerView.h"

#include <QCursor>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>

#include "screenshots/ShotGeometry.h"

namespace {
QColor systemBlue() { return QColor(0, 122, 255); }

QFont digits(int size, QFont::Weight weight) {
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSizeF(size);
    font.setWeight(weight);
    return font;
}
}  // namespace

// With the window manager bypassed the panel does not get the keyboard by itself; AreaPicker::pick
// activates one panel and grabs the keys for it.
PickerView::PickerView(const AreaPicker::Frozen& screen, std::function<void(AreaPicker::Result)> done)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::X11BypassWindowManagerHint),
      origin_(screen.geometry.topLeft()),
      picture_(screen.picture),
      done_(std::move(done)) {
    setAttribute(Qt::WA_DeleteOnClose);
    // Qt does not clear the background first, so paintEvent has to cover the whole panel, which
    // its first drawImage does.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Without tracking, moves would arrive only with a button held, and the readout and the window
    // highlight would stand still.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::CrossCursor);
    setGeometry(screen.geometry);
    setWindowTitle(QStringLiteral("Parlune picker"));
}

QPointF PickerView::toTopLeft(const QPointF& local) const {
    return ShotGeometry::toTopLeft(local + origin_, AreaPicker::primaryOrigin());
}

// Drops a drag in progress. The window under the pointer is looked up at once, so it is
// highlighted before the mouse next moves.
void PickerView::setWindowMode(bool on) {
    windowMode_ = on;
    start_.reset();
    current_.reset();
    if (on) hovered_ = AreaPicker::windowRect(ShotGeometry::toTopLeft(QCursor::pos(), AreaPicker::primaryOrigin()));
    update();
}

void PickerView::hover(const QPointF& global) {
    if (!windowMode_) return;
    hovered_ = AreaPicker::windowRect(ShotGeometry::toTopLeft(global, AreaPicker::primaryOrigin()));
    update();
}

void PickerView::end(const AreaPicker::Result& result) {
    // After the handler has returned: the panels go away outside their own event.
    auto done = done_;
    // Captures copies and not the panel, so the answer still arrives if the panel is destroyed
    // before the timer fires.
    QTimer::singleShot(0, [done, result] { done(result); });
}

void PickerView::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::RightButton) {
        end(std::nullopt);
        return;
    }
    if (event->button() != Qt::LeftButton) return;
    if (windowMode_) {
        // Looked up again at the press, so the click picks what is under this very point. Over no
        // window, the pick stays open.
        hover(event->globalPosition());
        if (hovered_) end(*hovered_);
        return;
    }
    start_ = current_ = event->position();
    update();
}

void PickerView::mouseMoveEvent(QMouseEvent* event) {
    setCursor(Qt::CrossCursor);
    // In a move event button() is always none; the buttons held are in buttons().
    if (event->buttons() & Qt::LeftButton) current_ = event->position();
    pointer_ = event->position();
    update();
    hover(event->globalPosition());
}

void PickerView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || windowMode_) return;
    current_ = event->position();
    if (start_) {
        const QRectF rect = ShotGeometry::spanned(*start_, *current_);
        if (ShotGeometry::isPick(rect)) {
            // Local to global, then to top-left space: x 100 on a screen that starts at 1920 is
            // 2020 globally.
            end(ShotGeometry::toTopLeft(rect.translated(origin_), AreaPicker::primaryOrigin()));
            return;
        }
    }
    // A click or a tiny drag is forgotten and the picker stays.
    start_.reset();
    current_.reset();
    update();
}

void PickerView::leaveEvent(QEvent*) {
    // Without a pointer this panel draws no readout unless a drag is under way.
    pointer_.reset();
    update();
}

void PickerView::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        end(std::nullopt);
    } else if (event->key() == Qt::Key_Space) {
        AreaPicker::setWindowMode(true);  // every panel; a pick never goes back to rectangle mode
    } else {
        QWidget::keyPressEvent(event);
    }
}

// Maps a panel rectangle to picture pixels, which may be denser. A picture 3840 wide on a panel
// 1920 wide gives a ratio of 2, so x 100 with width 200 reads from x 200 with width 400. The one
// ratio serves both directions, and max avoids dividing by zero.
QRectF PickerView::source(const QRectF& local) const {
    const double ratio = double(picture_.width()) / std::max(1, width());
    return QRectF(local.topLeft() * ratio, local.size() * ratio);
}

void PickerView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QRectF bounds = rect();
    p.drawImage(bounds, picture_);
    p.fillRect(bounds, QColor(0, 0, 0, int(0.18 * 255)));  // every screen is dimmed
    if (windowMode_) {
        if (hovered_) {
            const QRectF local = ShotGeometry::toGlobal(*hovered_, AreaPicker::primaryOrigin()).translated(-origin_);
            // Inside the window the tint replaces the dimming.
            p.drawImage(local, picture_, source(local));
            QColor tint = systemBlue();
            tint.setAlphaF(0.25);
            p.fillRect(local, tint);
            p.setPen(QPen(systemBlue(), 2));
            p.setBrush(Qt::NoBrush);
            // The 2-pixel pen is centred on its path, so an inset of 1 keeps the frame inside the
            // window's edge.
            p.drawRect(local.adjusted(1, 1, -1, -1));
        }
        return;
    }
    if (start_ && current_) {
        const QRectF sel = ShotGeometry::spanned(*start_, *current_);
        p.drawImage(sel, picture_, source(sel));  // undimmed
        p.setPen(QPen(Qt::white, 1));
        p.setBrush(Qt::NoBrush);
        // Half a pixel outwards puts the 1-pixel line just around the selection, covering none of
        // it.
        p.drawRect(sel.adjusted(-0.5, -0.5, 0.5, 0.5));
        const QString label = ShotGeometry::sizeLabel(sel.size());
        const QFont font = digits(11, QFont::Medium);
        p.setFont(font);
        const QSizeF text = QFontMetricsF(font).size(0, label);
        const QRectF box = ShotGeometry::labelBox(sel, text, bounds.height());
        QPainterPath round;
        round.addRoundedRect(box, 4, 4);
        p.fillPath(round, QColor(0, 0, 0, int(0.6 * 255)));
        p.setPen(Qt::white);
        p.drawText(box.adjusted(4, 2, -4, -2), Qt::AlignLeft | Qt::AlignVCenter, label);
    }
    drawCoordinates(p);
}

void PickerView::drawCoordinates(QPainter& p) {
    // During a drag the readout follows the drag's end, otherwise the pointer. A drag can run past
    // the panel's edge; nothing is drawn then.
    const std::optional<QPointF> at = start_ && current_ ? current_ : pointer_;
    if (!at || !rect().contains(at->toPoint())) return;
    const QString text = ShotGeometry::readout(toTopLeft(*at));
    QFont font = digits(10, QFont::DemiBold);
    QPainterPath path;
    const QFontMetricsF metrics(font);
    // The block's bottom lies 26 pixels below the pointer and its top depends on the line count:
    // two lines of 12 pixels begin 2 pixels below it.
    const QStringList lines = text.split(QLatin1Char('\n'));
    // Right of and below the pointer.
    double y = at->y() + 26 - metrics.height() * lines.size() + metrics.ascent();
    for (const QString& line : lines) {
        path.addText(QPointF(at->x() + 10, y), font, line);
        y += metrics.height();
    }
    p.setRenderHint(QPainter::Antialiasing);
    // Stroked before filling: the white covers the inner half of the stroke and leaves a black rim
    // of 1.5 pixels, which keeps the digits legible on light and dark pictures.
    p.strokePath(path, QPen(Qt::black, 3));
    p.fillPath(path, Qt::white);
}
