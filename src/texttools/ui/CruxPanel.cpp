/*
 * Runs the floating panel's life: each request starts in the model, the view is built on first
 * need and then reused, and closing only hides it. The number from `show` must come back in
 * `finish`, which is how a late answer is told from the current one.
 */
#include "texttools/ui/CruxPanel.h"

#include <QGuiApplication>
#include <QScreen>

#include "input/ui/PanelWindow.h"
#include "look/OnScreen.h"
#include "texttools/ui/CruxView.h"

CruxPanel::CruxPanel(QObject* parent) : QObject(parent) {}

// The view has no parent, so it is deleted here, and before `model_`, to which it holds a
// reference. A null pointer is fine.
CruxPanel::~CruxPanel() { delete panel_.data(); }

int CruxPanel::show(int words) {
    // Started before the view is built, because the view reads the model in its constructor.
    const int request = model_.start(words);
    if (!panel_) {
        QPointer<CruxPanel> self(this);
        panel_ = new CruxView(model_, [self] {
            if (self) self->hide();
        });
        // Floats above the others and takes the pointer, never the focus.
        panel_->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                               Qt::WindowDoesNotAcceptFocus);
        panel_->setAttribute(Qt::WA_ShowWithoutActivating);
        panel_->setFocusPolicy(Qt::NoFocus);
        if (PanelWindow::compositing()) {
            panel_->setAttribute(Qt::WA_TranslucentBackground);
            panel_->setAutoFillBackground(false);
        }
        panel_->setWindowTitle(QStringLiteral("Crux"));
    }
    position();
    PanelWindow::present(panel_);
    return request;
}

bool CruxPanel::finish(int request, const std::optional<CruxNotes>& notes, bool modelThere) {
    // If a second request starts before the first is answered, the first answer ends here and the
    // panel is not moved.
    if (!model_.finish(request, notes, modelThere)) return false;
    position();
    return true;
}

void CruxPanel::position() {
    if (!panel_) return;
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect visible = screen->availableGeometry();
    QSize size = panel_->fitting();
    if (size.height() <= 0) size = QSize(400, 300);
    // On a work area 1920 wide starting at 0, the left edge is 1920 - 400 - 24 = 1496. A panel
    // dragged elsewhere returns to this corner at each request and each accepted answer.
    panel_->setGeometry(OnScreen::inside(
        QRect(visible.right() + 1 - size.width() - 24, visible.top() + 24, size.width(), size.height()), visible));
}

void CruxPanel::hide() {
    if (panel_) panel_->hide();
}

bool CruxPanel::showing() const { return panel_ && panel_->isVisible(); }

QWidget* CruxPanel::panel() const { return panel_; }
