#include "input/ui/HUDIconView.h"

#include "look/MassageHands.h"
#include "look/SweepingBroom.h"
#include "look/Theme.h"

void HUDIconModel::setHands(bool hands) {
    if (hands_ == hands) return;
    hands_ = hands;
    emit changed();
}

void HUDIconModel::setOn(bool on) {
    if (on_ == on) return;
    on_ = on;
    emit changed();
}

HUDIconView::HUDIconView(HUDIconModel* model, QWidget* parent) : QWidget(parent), model_(model) {
    setFixedSize(24, 18);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    broom_ = new SweepingBroom(16, this);
    hands_ = new MassageHands(16, true, this);
    for (AnimatedIcon* icon : {static_cast<AnimatedIcon*>(broom_), static_cast<AnimatedIcon*>(hands_)}) {
        icon->setColor(Theme::ring());
        icon->move((width() - icon->width()) / 2, (height() - icon->height()) / 2);
    }
    connect(model_, &HUDIconModel::changed, this, &HUDIconView::follow);
    follow();
}

void HUDIconView::follow() {
    broom_->setVisible(model_->on() && !model_->hands());
    hands_->setVisible(model_->on() && model_->hands());
}
