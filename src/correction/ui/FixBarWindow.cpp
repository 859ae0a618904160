#include "correction/ui/FixBarWindow.h"

#include <QCursor>
#include <QGuiApplication>
#include <QPropertyAnimation>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include "correction/ui/FixChooserView.h"
#include "input/ui/PanelWindow.h"

namespace {
constexpr int kInset = 20;
}

FixBarWindow::FixBarWindow(FixChooser& chooser) : QWidget(nullptr) {
    // The status panel's window, except that the bar is clicked: it takes the pointer, never the focus.
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus |
                   Qt::NoDropShadowWindowHint);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    if (PanelWindow::compositing()) {
        setAttribute(Qt::WA_TranslucentBackground);
        setAutoFillBackground(false);
    }
    setWindowTitle(QStringLiteral("Parlune fix bar"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    view_ = new FixChooserView(chooser, this);
    layout->addWidget(view_);
    resize(420, 56);
}

FixBarWindow::~FixBarWindow() = default;

FixChooser::PanelFactory FixBarWindow::factory() {
    return [](FixChooser& chooser) -> std::unique_ptr<FixBarPanel> { return std::make_unique<FixBarWindow>(chooser); };
}

void FixBarWindow::fadeIn() {
    if (fade_) fade_->stop();
    leaving_ = false;
    setWindowOpacity(0);
    PanelWindow::present(this);
    fade_ = new QPropertyAnimation(this, "windowOpacity", this);
    fade_->setDuration(120);
    fade_->setEndValue(1.0);
    fade_->start(QAbstractAnimation::DeleteWhenStopped);
}

void FixBarWindow::fadeOut() {
    if (!isVisible() || leaving_) return;
    if (fade_) fade_->stop();
    leaving_ = true;
    fade_ = new QPropertyAnimation(this, "windowOpacity", this);
    fade_->setDuration(200);
    fade_->setEndValue(0.0);
    connect(fade_, &QPropertyAnimation::finished, this, [this] {
        if (leaving_) hide();
        leaving_ = false;
    });
    fade_->start(QAbstractAnimation::DeleteWhenStopped);
}

bool FixBarWindow::visible() const { return isVisible() && !leaving_; }

void FixBarWindow::place() {
    // After the view has rebuilt its rows.
    QTimer::singleShot(0, this, [this] {
        QScreen* screen = QGuiApplication::primaryScreen();
        if (!screen) return;
        adjustSize();
        const QRect area = screen->availableGeometry();
        move(area.right() + 1 - width() - kInset, area.top() + kInset);
        update();
    });
}

bool FixBarWindow::pointerOver() const { return isVisible() && frameGeometry().contains(QCursor::pos()); }
