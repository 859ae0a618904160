#include "window/ui/MainWindow.h"

#include <QGuiApplication>
#include <QIcon>
#include <QScreen>
#include <QScrollArea>

#include "core/HeapTrim.h"
#include "nav/ShotsNav.h"
#include "look/OnScreen.h"
#include "look/Symbol.h"
#include "window/ui/MainView.h"

MainWindow::MainWindow(ShotsNav* nav, QWidget* parent) : QMainWindow(parent), nav_(nav ? *nav : ShotsNav::shared()) {
    setWindowTitle(QStringLiteral("Parlune"));
    setWindowIcon(Symbol::appIcon());
    view_ = new MainView(Pane::home, &nav_);
    // On a screen smaller than the view's least size the window takes what there is and the view
    // scrolls inside it.
    const QScreen* screen = QGuiApplication::primaryScreen();
    setCentralWidget(OnScreen::scrolling(view_));
    resize(OnScreen::within(QSize(contentWidth, contentHeight), screen));
    if (screen) {
        // Centred on the screen it opens on, its top left never off it: on a screen smaller than the
        // window (a small one at a scale factor of 2) the title bar and the sidebar stay in reach.
        QRect frame(QPoint(0, 0), size());
        frame.moveCenter(screen->availableGeometry().center());
        move(OnScreen::inside(frame, screen->availableGeometry()).topLeft());
    }
}

void MainWindow::open() { ShotsNav::bringForward(this); }

void MainWindow::showPage(Pane pane) {
    nav_.setPane(pane);
    open();
}

void MainWindow::hideEvent(QHideEvent* event) {
    QMainWindow::hideEvent(event);
    HeapTrim::soon();  // a closed window's pictures and caches were redrawn and freed while it was used
}
