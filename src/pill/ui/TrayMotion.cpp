#include "pill/ui/TrayMotion.h"

#include <QPainter>
#include <QVariantAnimation>

TrayMotion::TrayMotion(QObject* parent) : QObject(parent) {}

QVariantAnimation* TrayMotion::animate(double from, double to, int ms) {
    auto* anim = new QVariantAnimation(this);
    anim->setStartValue(from);
    anim->setEndValue(to);
    anim->setDuration(ms);
    anim->setEasingCurve(QEasingCurve::OutCubic);
    connect(anim, &QVariantAnimation::valueChanged, this, &TrayMotion::frame);
    return anim;
}

void TrayMotion::begin(const QString& key, const QRect& rect, double to, QImage picture) {
    const double from = in(key);
    Part& part = parts_[key];
    if (part.anim) part.anim->deleteLater();
    part = Part{animate(from, to, kFadeMs), rect, std::move(picture), to == 0};
    connect(part.anim, &QVariantAnimation::finished, this, [this, key, anim = part.anim] {
        if (parts_.value(key).anim == anim) parts_.remove(key);
        anim->deleteLater();
        emit TrayMotion::frame();
    });
    part.anim->start();
}

void TrayMotion::follow(const QHash<QString, QRect>& shown, const QImage& frame, double ratio) {
    // Parts that came: in from where they stand (or from where a going one had got to).
    for (auto it = shown.begin(); it != shown.end(); ++it) {
        const bool going = parts_.contains(it.key()) && parts_[it.key()].leaving;
        if (!shown_.contains(it.key()) || going) begin(it.key(), it.value(), 1.0, {});
    }
    // Parts that went: out, drawn from the last frame.
    for (auto it = shown_.begin(); it != shown_.end(); ++it) {
        if (shown.contains(it.key())) continue;
        const QRect device(QPoint(int(it.value().x() * ratio), int(it.value().y() * ratio)),
                           QSize(int(it.value().width() * ratio), int(it.value().height() * ratio)));
        QImage picture = frame.isNull() ? QImage() : frame.copy(device);
        picture.setDevicePixelRatio(ratio);
        begin(it.key(), it.value(), 0.0, picture);
    }
    shown_ = shown;
}

double TrayMotion::in(const QString& key) const {
    const auto it = parts_.constFind(key);
    if (it == parts_.cend() || !it->anim) return shown_.contains(key) ? 1.0 : 0.0;
    return it->anim->currentValue().toDouble();
}

void TrayMotion::place(QPainter& p, const QString& key, const QRectF& rect, double amount) {
    p.setOpacity(p.opacity() * std::clamp(amount, 0.0, 1.0));
    if (key.startsWith(QLatin1String("caption"))) {
        p.translate(0, kSlide * (1 - amount));
        return;
    }
    const double scale = kFrom + (1 - kFrom) * amount;
    p.translate(rect.bottomRight());
    p.scale(scale, scale);
    p.translate(-rect.bottomRight());
}

QList<TrayMotion::Ghost> TrayMotion::ghosts() const {
    QList<Ghost> out;
    for (auto it = parts_.begin(); it != parts_.end(); ++it)
        if (it->leaving) out << Ghost{it.key(), it->rect, it->picture, in(it.key())};
    return out;
}

void TrayMotion::highlight(const std::optional<QString>& id) {
    if (id == lit_) return;
    lit_ = id;
    if (grow_) grow_->deleteLater();
    grow_ = nullptr;
    if (!id) return;
    grow_ = animate(0.0, 1.0, kHighlightMs);
    grow_->start();
}

double TrayMotion::grown(const QString& id) const {
    if (lit_ != id) return 0;
    return grow_ ? grow_->currentValue().toDouble() : 1.0;
}

bool TrayMotion::running() const {
    for (const Part& part : parts_)
        if (part.anim && part.anim->state() == QAbstractAnimation::Running) return true;
    return grow_ && grow_->state() == QAbstractAnimation::Running;
}

void TrayMotion::stop() {
    for (Part& part : parts_)
        if (part.anim) {
            part.anim->stop();
            part.anim->deleteLater();
        }
    parts_.clear();
    if (grow_) {
        grow_->stop();
        grow_->deleteLater();
        grow_ = nullptr;
    }
}
