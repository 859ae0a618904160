#include "settings/ui/SetupWindow.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QGuiApplication>
#include <QIcon>
#include <QPainter>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QWidget>

#include "core/Log.h"
#include "core/Settings.h"
#include "nav/ShotsNav.h"
#include "look/OnScreen.h"
#include "look/Symbol.h"
#include "look/Theme.h"
#include "settings/ui/SetupView.h"

namespace {

const QString kDoneKey = QStringLiteral("setupDone");

// The window's surface: the canvas colour, following the appearance.
class Canvas : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), Theme::canvas().resolve());
    }
};

// Screen readers announce the setup as the dialog it is, not as a plain filler window.
QAccessibleInterface* canvasAccessible(const QString& className, QObject* object) {
    if (className == QLatin1String("QWidget"))
        if (auto* canvas = dynamic_cast<Canvas*>(object)) return new QAccessibleWidget(canvas, QAccessible::Dialog);
    return nullptr;
}

}  // namespace

SetupWindow::SetupWindow(LiveState* live, QObject* parent) : QObject(parent), live_(live) {}

SetupWindow::~SetupWindow() { delete window_; }

bool SetupWindow::done() { return Settings::shared().boolean(kDoneKey, false); }

void SetupWindow::show() {
    if (!window_) {
        static const bool factory = [] {
            QAccessible::installFactory(canvasAccessible);
            return true;
        }();
        (void)factory;
        auto* window = new Canvas;
        window->setWindowTitle(QStringLiteral("Set up Parlune"));
        window->setWindowIcon(Symbol::appIcon());
        window->setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
        // Its designed size, or the screen's where that is smaller (a scale factor of 2 on a laptop):
        // then the pages scroll inside it.
        const QScreen* screen = QGuiApplication::primaryScreen();
        window->setFixedSize(OnScreen::within(QSize(windowWidth, windowHeight), screen));
        auto* layout = new QVBoxLayout(window);
        layout->setContentsMargins(0, 0, 0, 0);
        view_ = new SetupView([this] { finish(); }, 0, live_);
        view_->setMinimumSize(windowWidth, windowHeight);
        connect(view_, &SetupView::askMic, this, &SetupWindow::askMic);
        connect(view_, &SetupView::askAX, this, &SetupWindow::askAX);
        layout->addWidget(OnScreen::scrolling(view_));
        if (screen) {
            QRect frame(QPoint(0, 0), window->size());
            frame.moveCenter(screen->availableGeometry().center());
            window->move(OnScreen::inside(frame, screen->availableGeometry()).topLeft());
        }
        window_ = window;
    }
    ShotsNav::bringForward(window_);
    window_->activateWindow();
}

void SetupWindow::close() {
    if (window_) window_->close();
}

void SetupWindow::finish() {
    Settings::shared().set(kDoneKey, true);
    slog(QStringLiteral("setup: done"));
    close();
    emit finished();
}
