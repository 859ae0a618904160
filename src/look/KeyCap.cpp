#include "look/KeyCap.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QtMath>
#include <algorithm>

#include "look/Theme.h"

KeyCap::KeyCap(const QString& label, QWidget* parent) : QWidget(parent), label_(label) {
    setAttribute(Qt::WA_TranslucentBackground);
    setAccessibleName(label_);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void KeyCap::setLabel(const QString& label) {
    label_ = label;
    setAccessibleName(label_);
    updateGeometry();
    update();
}

QFont KeyCap::capFont() const {
    QFont f = font();
    f.setPixelSize(13);
    f.setWeight(QFont::DemiBold);
    return f;
}

QSize KeyCap::sizeHint() const {
    const QFontMetricsF m(capFont());
    // At least 30 × 28 round the text, with 4 on either side; the shadow needs 2 more below.
    const double w = std::max(30.0, m.horizontalAdvance(label_)) + 8;
    const double h = std::max(28.0, m.height());
    return QSize(qCeil(w), qCeil(h) + 2);
}

void KeyCap::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF cap(0.5, 0.5, width() - 1.0, height() - 3.0);  // the bottom 2 hold the shadow
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 20));
    p.drawRoundedRect(cap.translated(0, 1.5), 7, 7);
    p.setBrush(Theme::card().resolve());
    p.drawRoundedRect(cap, 7, 7);
    p.setPen(QPen(Theme::line().resolve(), 1));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(cap, 7, 7);
    p.setFont(capFont());
    p.setPen(palette().color(QPalette::WindowText));
    p.drawText(cap, Qt::AlignCenter, label_);
}

void KeyCap::changeEvent(QEvent* event) {
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::FontChange) {
        updateGeometry();
        update();
    }
    QWidget::changeEvent(event);
}
