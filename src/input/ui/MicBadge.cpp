#include "input/ui/MicBadge.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QtMath>
#include <cmath>

#include "input/ui/VisualEffect.h"
#include "look/Glyphs.h"
#include "look/Theme.h"

namespace {
constexpr double margin = 4;
constexpr double padX = 10;
constexpr double padY = 4;
constexpr double spacing = 5;
constexpr double micHeight = 11;
}  // namespace

MicBadge::MicBadge(MicQuality* mic, QWidget* parent) : QWidget(parent), mic_(mic) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_TranslucentBackground);
    fade_.setDuration(200);
    fade_.setEasingCurve(QEasingCurve::OutCubic);
    connect(&fade_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        opacity_ = v.toDouble();
        update();
    });
    connect(mic_, &MicQuality::changed, this, &MicBadge::follow);
    opacity_ = wanted(*mic_) ? 1 : 0;
}

QColor MicBadge::bandColor(MicQuality::Band band) {
    switch (band) {
        case MicQuality::Band::Clear:
            return Theme::ring();
        case MicQuality::Band::OK:
            return QColor::fromRgbF(0.78f, 0.9f, 0.87f, 1.0f);
        case MicQuality::Band::Faint:
            break;
    }
    return QColor::fromRgbF(1.0f, 0.62f, 0.18f, 1.0f);
}

QString MicBadge::percent(double shown) { return QString::number(std::lround(shown * 100)) + QLatin1Char('%'); }

bool MicBadge::wanted(const MicQuality& mic) { return (mic.active() && mic.heardVoice()) || mic.final().has_value(); }

QFont MicBadge::micFont() const {
    QFont f = font();
    f.setPixelSize(10);
    f.setBold(true);
    return f;
}

QFont MicBadge::percentFont() const {
    QFont f = font();
    f.setPixelSize(12);
    f.setBold(true);
    return f;
}

QFont MicBadge::wordFont() const {
    QFont f = font();
    f.setPixelSize(11);
    f.setWeight(QFont::Medium);
    return f;
}

QSize MicBadge::sizeHint() const {
    const QFontMetricsF pm(percentFont());
    const QFontMetricsF wm(wordFont());
    const double micW = micHeight * Glyphs::micAspect;
    // The widest figure, so that the badge keeps one size as the number changes.
    const double w = micW + spacing + pm.horizontalAdvance(QStringLiteral("100%")) + spacing +
                     wm.horizontalAdvance(QStringLiteral("Faint")) + 2 * padX + 2 * margin;
    const double h = std::max({micHeight, pm.height(), wm.height()}) + 2 * padY + 2 * margin;
    return QSize(qCeil(w), qCeil(h));
}

void MicBadge::settle() {
    fade_.stop();
    opacity_ = wanted(*mic_) ? 1 : 0;
    update();
}

void MicBadge::follow() {
    const double target = wanted(*mic_) ? 1 : 0;
    const double heading = fade_.state() == QAbstractAnimation::Running ? fade_.endValue().toDouble() : opacity_;
    if (heading != target) {
        fade_.stop();
        fade_.setStartValue(opacity_);
        fade_.setEndValue(target);
        fade_.start();
    }
    update();
}

void MicBadge::paintEvent(QPaintEvent*) {
    if (opacity_ <= 0) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(opacity_);
    const double x = mic_->shown();
    const QColor colour = bandColor(MicQuality::band(x));
    const QString number = percent(x);
    const QString word = MicQuality::word(MicQuality::band(x));
    const QFontMetricsF pm(percentFont());
    const QFontMetricsF wm(wordFont());
    const double micW = micHeight * Glyphs::micAspect;
    const double contentW = micW + spacing + pm.horizontalAdvance(number) + spacing + wm.horizontalAdvance(word);
    const double capsuleW = contentW + 2 * padX;
    const double capsuleH = height() - 2 * margin;
    const QRectF capsule((width() - capsuleW) / 2, margin, capsuleW, capsuleH);

    QPainterPath shape;
    shape.addRoundedRect(capsule, capsuleH / 2, capsuleH / 2);
    VisualEffect::paint(p, shape);
    QColor outline = colour;
    outline.setAlphaF(0.6f);
    p.setPen(QPen(outline, 1));
    p.setBrush(Qt::NoBrush);
    p.drawPath(shape);

    double left = capsule.left() + padX;
    const double mid = capsule.center().y();
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawPath(Glyphs::mic(QRectF(left, mid - micHeight / 2, micW, micHeight)));
    left += micW + spacing;
    p.setPen(colour);
    p.setFont(percentFont());
    const double numberW = pm.horizontalAdvance(number);
    p.drawText(QRectF(left, capsule.top(), numberW + 1, capsuleH), Qt::AlignVCenter | Qt::AlignLeft, number);
    left += numberW + spacing;
    QColor soft = colour;
    soft.setAlphaF(0.85f);
    p.setPen(soft);
    p.setFont(wordFont());
    p.drawText(QRectF(left, capsule.top(), wm.horizontalAdvance(word) + 1, capsuleH), Qt::AlignVCenter | Qt::AlignLeft,
               word);
}
