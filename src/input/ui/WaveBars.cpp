#include "input/ui/WaveBars.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

#include "input/WaveModel.h"
#include "look/AnimatedIcon.h"

WaveBars::WaveBars(WaveModel* wave, QWidget* parent) : QWidget(parent), wave_(wave) {
    setFixedSize(62, 26);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    frames_.setInterval(1000 / 30);
    connect(&frames_, &QTimer::timeout, this, qOverload<>(&QWidget::update));
    connect(wave_, &WaveModel::changed, this, &WaveBars::follow);
}

double WaveBars::barHeight(int i, double level, double t) {
    const double idle = 0.12 + 0.08 * std::sin(6 * t + 0.9 * i);
    const double live = (0.75 + 0.25 * std::sin(11 * t + i)) * level;
    return std::max(4.0, 24 * std::max(idle, live));
}

void WaveBars::freezeAt(std::optional<double> t) {
    frozen_ = t;
    follow();
    update();
}

void WaveBars::follow() {
    const bool want = isVisible() && wave_->listening() && !frozen_;
    if (want && !frames_.isActive()) frames_.start();
    if (!want && frames_.isActive()) frames_.stop();
}

void WaveBars::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    follow();
}

void WaveBars::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    follow();
}

void WaveBars::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(wave_->color());
    const double t = frozen_ ? *frozen_ : AnimatedIcon::timeNow();
    const double barW = 3.5;
    const double gap = 3;
    const int n = WaveModel::count;
    const double rowW = n * barW + (n - 1) * gap;
    const double left = (width() - rowW) / 2;
    for (int i = 0; i < n; ++i) {
        const double h = barHeight(i, wave_->levels()[size_t(i)], t);
        const QRectF bar(left + i * (barW + gap), (height() - h) / 2, barW, h);
        p.drawRoundedRect(bar, barW / 2, barW / 2);
    }
}
