#include "pill/DockPill.h"

#include <QPointer>

#include "pill/FloatingPanel.h"
#include "pill/Pill.h"

DockPill::DockPill() = default;

DockPill::~DockPill() {
    timer_.cancel();
    nudgeWork_.cancel();
}

bool DockPill::on() { return Pill::on(QString::fromLatin1(Pill::Key::alwaysShow)); }

void DockPill::start() {
    if (!on()) {
        stop();
        return;
    }
    if (!panel_ && makePanel) panel_ = makePanel(*this);
    place();
    if (panel_) panel_->orderFront();
    timer_.cancel();
    QPointer<DockPill> self(this);
    timer_ = Clock::shared().every(every, [self] {
        if (self) self->place();
    });
}

void DockPill::stop() {
    timer_.cancel();
    if (panel_) panel_->orderOut();
}

void DockPill::place() {
    if (!panel_) return;
    Screens& screens = Screens::shared();
    const auto frame = screens.visibleFrame(screens.pointer());
    if (!frame) return;
    // Right edge 6 px in from the work area's, bottom 2 px above its bottom.
    const QRect target(frame->x() + frame->width() - width - 6, frame->y() + frame->height() - 2 - height, width,
                       height);
    if (panel_->frame() != target) panel_->setFrame(target);
}

void DockPill::suggest(const QString& text, double seconds) {
    if (!on()) return;
    nudgeWork_.cancel();
    nudge_ = text;
    emit changed();
    QPointer<DockPill> self(this);
    nudgeWork_ = Clock::shared().after(seconds, [self] {
        if (!self) return;
        self->nudge_.reset();
        emit self->changed();
    });
}

void DockPill::setHovering(bool on) {
    if (hovering_ == on) return;
    hovering_ = on;
    emit changed();
}

void DockPill::click() {
    if (onClick) onClick();
}
