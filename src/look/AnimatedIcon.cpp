#include "look/AnimatedIcon.h"

#include <QDateTime>
#include <QEvent>
#include <QPixmap>

AnimatedIcon::AnimatedIcon(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TranslucentBackground);
    frames_.setTimerType(Qt::PreciseTimer);
    frames_.setInterval(16);  // about one frame per display refresh
    connect(&frames_, &QTimer::timeout, this, qOverload<>(&QWidget::update));
}

void AnimatedIcon::setColor(const QColor& color) {
    color_ = color;
    update();
}

QColor AnimatedIcon::color() const { return color_ ? *color_ : palette().color(QPalette::WindowText); }

void AnimatedIcon::freezeAt(std::optional<double> t) {
    frozen_ = t;
    updateTicking();
    update();
}

double AnimatedIcon::timeNow() {
    // 978307200 s separate the Unix epoch from 1 January 2001.
    return double(QDateTime::currentMSecsSinceEpoch()) / 1000.0 - 978307200.0;
}

double AnimatedIcon::frameTime() const { return frozen_ ? *frozen_ : timeNow(); }

QIcon AnimatedIcon::frameIcon(qreal pixelRatio) {
    const QSize size = sizeHint();
    resize(size);
    QPixmap pm(size * pixelRatio);
    pm.setDevicePixelRatio(pixelRatio);
    pm.fill(Qt::transparent);
    render(&pm, QPoint(), QRegion(), QWidget::DrawChildren);
    QIcon icon;
    for (QIcon::Mode mode : {QIcon::Normal, QIcon::Disabled, QIcon::Active, QIcon::Selected}) icon.addPixmap(pm, mode);
    return icon;
}

void AnimatedIcon::updateTicking() {
    const bool want = isVisible() && animating() && !frozen_;
    if (want && !frames_.isActive()) frames_.start();
    if (!want && frames_.isActive()) frames_.stop();
}

void AnimatedIcon::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    updateTicking();
}

void AnimatedIcon::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    updateTicking();
}

void AnimatedIcon::changeEvent(QEvent* event) {
    if (event->type() == QEvent::PaletteChange) update();
    QWidget::changeEvent(event);
}
