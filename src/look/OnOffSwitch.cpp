#include "look/OnOffSwitch.h"

#include <QEasingCurve>
#include <QPainter>
#include <QPainterPath>

#include "look/FocusRing.h"

OnOffSwitch::OnOffSwitch(bool on, QWidget* parent) : QAbstractButton(parent), on_(on), knob_(knobX(on)) {
    setFixedSize(66, 28);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    // A screen reader hears a check box, checked while on, under the name the caller gives it.
    setCheckable(true);
    setChecked(on_);
    // A critically damped spring settles like a quick ease-out.
    slide_.setDuration(250);
    slide_.setEasingCurve(QEasingCurve::OutCubic);
    connect(&slide_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        knob_ = v.toDouble();
        update();
    });
    connect(this, &QAbstractButton::clicked, this, &OnOffSwitch::flip);
}

QColor OnOffSwitch::green() {
    static const QColor c = QColor::fromRgbF(0.13f, 0.66f, 0.33f, 1.0f);
    return c;
}

QColor OnOffSwitch::red() {
    static const QColor c = QColor::fromRgbF(0.86f, 0.22f, 0.2f, 1.0f);
    return c;
}

void OnOffSwitch::flip() {
    // Each press flips the value current at that moment.
    setOn(!on_);
    emit onChanged(on_);
}

void OnOffSwitch::setOn(bool on) {
    if (on_ == on) return;
    on_ = on;
    setChecked(on_);
    slide_.stop();
    if (isVisible()) {
        slide_.setStartValue(knob_);
        slide_.setEndValue(knobX(on_));
        slide_.start();
    } else {
        knob_ = knobX(on_);
    }
    update();
}

void OnOffSwitch::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(on_ ? green() : red());
    p.drawRoundedRect(QRectF(0, 0, 66, 28), 14, 14);

    QFont font = this->font();
    font.setPixelSize(11);
    font.setWeight(QFont::Black);
    p.setFont(font);
    p.setPen(Qt::white);
    // The word's 40-wide frame sits 4 in from the end away from the knob.
    const QRectF word = on_ ? QRectF(4, 0, 40, 28) : QRectF(66 - 4 - 40, 0, 40, 28);
    p.drawText(word, Qt::AlignCenter, on_ ? QStringLiteral("ON") : QStringLiteral("OFF"));

    const QRectF knob(knob_, 3, 22, 22);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 51));
    p.drawEllipse(knob.translated(0, 1).adjusted(-0.5, -0.5, 0.5, 0.5));
    p.setBrush(Qt::white);
    p.drawEllipse(knob);
    FocusRing::draw(p, *this, QRectF(0, 0, 66, 28), 14);
}
