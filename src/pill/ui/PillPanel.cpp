#include "pill/ui/PillPanel.h"

#include "input/ui/PanelWindow.h"
#include "pill/Arsenal.h"
#include "pill/DockPill.h"
#include "pill/ui/ArsenalView.h"
#include "pill/ui/DockPillView.h"

PillPanel::PillPanel(QWidget* view) : view_(view) {
    // The status panel's window, but one that takes the pointer.
    view->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus |
                         Qt::NoDropShadowWindowHint);
    view->setAttribute(Qt::WA_ShowWithoutActivating);
    view->setFocusPolicy(Qt::NoFocus);
    if (PanelWindow::compositing()) {
        view->setAttribute(Qt::WA_TranslucentBackground);
        view->setAutoFillBackground(false);
    }
    view->setMouseTracking(true);
}

PillPanel::~PillPanel() { delete view_.data(); }

bool PillPanel::visible() const { return view_ && view_->isVisible(); }

QRect PillPanel::frame() const { return view_ ? view_->geometry() : QRect(); }

void PillPanel::setFrame(const QRect& frame) {
    if (view_) view_->setGeometry(frame);
}

void PillPanel::setOpacity(double opacity) {
    if (view_) view_->setWindowOpacity(opacity);
}

void PillPanel::orderFront() {
    if (view_) PanelWindow::present(view_);
}

void PillPanel::orderOut() {
    if (view_) view_->hide();
}

void PillPanel::install(Arsenal& arsenal, DockPill& pill) {
    arsenal.makePanel = [](Arsenal& m) { return std::make_unique<PillPanel>(new ArsenalView(m)); };
    pill.makePanel = [](DockPill& m) { return std::make_unique<PillPanel>(new DockPillView(m)); };
}
