/*
 * Owns the notepad's window and decides when it is shown, where it stands and which application
 * gets the focus afterwards. open resets the model to today, builds the window if there is none,
 * sets its level and place, and then shows it. The view reports back through the model's onClose
 * and onPin callbacks, which lead to close and pin. The open state, the on-top choice and the
 * frame go to the settings as they change. previous_ carries the application to return to from
 * open to close or giveWayToMenu.
 */
#include "todos/ui/TodoPad.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>

#include "core/Log.h"
#include "core/Settings.h"
#include "input/ui/PanelWindow.h"
#include "todos/TodoDays.h"
#include "todos/TodoStore.h"
#include "todos/ui/TodoPadView.h"

namespace {
const QString openKey = QStringLiteral("todoPadOpen");
const QString onTopKey = QStringLiteral("todoPadOnTop");
const QString frameKey = QStringLiteral("todoPadFrame");

// The notepad's window: moved by dragging its background, its place saved after every move.
class PadWindow final : public QWidget {
public:
    PadWindow() {
        setAttribute(Qt::WA_TranslucentBackground);
        setWindowTitle(QStringLiteral("To-do list"));
        setFixedSize(TodoPad::width, TodoPad::height);
    }
    std::function<void(const QRect&)> moved;
    std::function<void()> escape;

protected:
    // Escape while nothing inside has the focus reaches the window itself.
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() == Qt::Key_Escape && escape) {
            escape();
            return;
        }
        QWidget::keyPressEvent(event);
    }
    void mousePressEvent(QMouseEvent* event) override {
        // The native window exists only once the widget has been created on screen, so the handle
        // may be null. The window system then carries out the drag.
        if (event->button() == Qt::LeftButton && windowHandle()) windowHandle()->startSystemMove();
    }
    void moveEvent(QMoveEvent* event) override {
        QWidget::moveEvent(event);
        // Moves made while hidden, such as the placement in open, are not reported, so the saved
        // frame changes only for a window in view.
        if (moved && isVisible()) moved(frameGeometry());
    }
};

bool onTopSetting() {
    // Anything but a stored "false" keeps it on top.
    const QVariant v = Settings::shared().value(onTopKey);
    return v.toString().trimmed().compare(QLatin1String("false"), Qt::CaseInsensitive) != 0;
}
}  // namespace

TodoPad& TodoPad::shared() {
    static TodoPad* pad = new TodoPad;  // lives until quit
    return *pad;
}

TodoPad::TodoPad() = default;

TodoPad::~TodoPad() { delete panel_.data(); }

QString TodoPad::frameText(const QRect& frame) {
    return QStringLiteral("{{%1, %2}, {%3, %4}}").arg(frame.x()).arg(frame.y()).arg(frame.width()).arg(frame.height());
}

// Reads whole or decimal numbers and drops the fraction: "{{100.7, -20}, {380, 540}}" gives x 100,
// y -20. The origin may be negative, as on a screen left of the main one, but a negative size does
// not match.
std::optional<QRect> TodoPad::frameFrom(const QString& text) {
    static const QRegularExpression form(QStringLiteral(
        R"(^\s*\{\s*\{\s*(-?\d+(?:\.\d+)?)\s*,\s*(-?\d+(?:\.\d+)?)\s*\}\s*,\s*\{\s*(\d+(?:\.\d+)?)\s*,\s*(\d+(?:\.\d+)?)\s*\}\s*\}\s*$)"));
    const auto m = form.match(text);
    if (!m.hasMatch()) return std::nullopt;
    return QRect(int(m.captured(1).toDouble()), int(m.captured(2).toDouble()), int(m.captured(3).toDouble()),
                 int(m.captured(4).toDouble()));
}

std::optional<QRect> TodoPad::place(const std::optional<QRect>& saved, const QList<QRect>& workAreas,
                                    std::optional<int> underPointer) {
    if (saved) {
        // The saved place counts while a point just below the middle of its top edge is on a screen.
        const QPoint probe(saved->center().x(), saved->top() + 20);
        // The saved size is ignored in favour of the fixed one; only the top left corner is kept.
        for (const QRect& area : workAreas)
            if (area.intersects(*saved) && area.contains(probe)) return QRect(saved->topLeft(), QSize(width, height));
    }
    if (workAreas.isEmpty()) return std::nullopt;
    const QRect area = workAreas.value(underPointer.value_or(0), workAreas.first());
    // QRect's right and bottom lie one pixel inside the edge, hence the + 1. On a 1920 by 1080
    // area at the origin this gives x = 1920 - 380 - 16 = 1524 and y = 1080 - 56 - 540 = 484.
    return QRect(area.right() + 1 - width - 16, area.bottom() + 1 - 56 - height, width, height);
}

void TodoPad::make() {
    auto* window = new PadWindow;
    window->moved = [](const QRect& frame) { Settings::shared().set(frameKey, frameText(frame)); };
    window->escape = [this] {
        // The callback is looked up when the key is pressed, because open assigns it anew each
        // time.
        if (model_.onClose) model_.onClose();
    };
    auto* col = new QVBoxLayout(window);
    col->setContentsMargins(0, 0, 0, 0);
    view_ = new TodoPadView(TodoStore::shared(), model_, window);
    col->addWidget(view_);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(0, 0, width, height), 16, 16);
    PanelWindow::shape(window, shape);
    panel_ = window;
}

void TodoPad::applyLevel(bool onTop) {
    if (!panel_) return;
    const bool visible = panel_->isVisible();
    const QPoint at = panel_->pos();
    Qt::WindowFlags flags = Qt::Tool | Qt::FramelessWindowHint;
    if (onTop) flags |= Qt::WindowStaysOnTopHint;
    // Equal flags end the work here, since setting them would hide the window for nothing. The
    // position is read beforehand and put back afterwards because changing the flags can lose it.
    if (panel_->windowFlags() == flags) return;
    panel_->setWindowFlags(flags);  // hides the window
    panel_->move(at);
    if (visible) {
        PanelWindow::onEveryDesktop(panel_, onTop);
        panel_->show();
    }
}

void TodoPad::open(const QString& keyName, bool activate) {
    model_.setKeyName(keyName);
    model_.setDay(TodoDays::today());
    model_.setBacklog(false);
    model_.setWeekStart(TodoPadModel::monday(TodoDays::todayDate()));
    QPointer<TodoPad> self(this);
    model_.onClose = [self] {
        if (self) self->close();
    };
    // The model must have the stored choice before applyLevel and onEveryDesktop read it below.
    model_.setOnTop(onTopSetting());
    model_.onPin = [self](bool on) {
        if (self) self->pin(on);
    };
    if (!panel_) make();
    applyLevel(model_.onTop());
    // A notepad already in view stays where the user put it; only a hidden one is placed again.
    if (!panel_->isVisible()) {
        QList<QRect> areas;
        std::optional<int> under;
        const QList<QScreen*> screens = QGuiApplication::screens();
        for (int i = 0; i < screens.size(); ++i) {
            areas << screens[i]->availableGeometry();
            if (!under && screens[i]->geometry().contains(QCursor::pos())) under = i;
        }
        if (!under && QGuiApplication::primaryScreen()) under = int(screens.indexOf(QGuiApplication::primaryScreen()));
        if (const auto frame = place(frameFrom(Settings::shared().string(frameKey)), areas, under))
            panel_->move(frame->topLeft());
    }
    Settings::shared().set(openKey, true);
    // Like the other floating panels it goes with the user from desktop to desktop.
    PanelWindow::onEveryDesktop(panel_, model_.onTop());
    if (activate) {
        const std::optional<RunningApp> front = Apps::shared().frontmost();
        // When this program is itself in front, the application remembered earlier is kept, so
        // opening twice does not lose it.
        if (!front || front->pid != QCoreApplication::applicationPid()) previous_ = front;
        panel_->setAttribute(Qt::WA_ShowWithoutActivating, false);
        panel_->show();
        panel_->raise();
        panel_->activateWindow();
    } else {
        panel_->setAttribute(Qt::WA_ShowWithoutActivating, true);
        panel_->show();
        panel_->raise();
    }
    slog(QStringLiteral("today: notepad opened (%1 left)").arg(TodoStore::shared().left(TodoDays::today())));
}

void TodoPad::close() {
    if (panel_) panel_->hide();
    // Hiding comes first, and the former application is activated last. It is then forgotten, so a
    // later close cannot bring it forward again.
    model_.setListening(false);
    Settings::shared().set(openKey, false);
    if (previous_) Apps::shared().activate(*previous_);
    previous_.reset();
}

void TodoPad::pin(bool on) {
    Settings::shared().set(onTopKey, on);
    applyLevel(on);
    slog(QStringLiteral("today: keep on top ") + (on ? QStringLiteral("on") : QStringLiteral("off")));
}

bool TodoPad::take(const QString& text) {
    // Text is turned down unless the notepad is the active window, which leaves it to the caller
    // to use elsewhere.
    if (!panel_ || !panel_->isVisible() || !panel_->isActiveWindow()) return false;
    const QString today = TodoDays::today();
    // Day keys are compared as text, so their text order has to be date order. A past page gives
    // way to today.
    const QString day = model_.day() > today ? model_.day() : today;
    const int n = TodoStore::shared().add(text, day);
    model_.setListening(false);
    slog(QStringLiteral("today: %1 to-do(s) added by voice").arg(n));
    return n > 0;
}

TodoPad::GiveWay TodoPad::giveWayToMenu() {
    if (!panel_ || !panel_->isVisible()) return {};
    QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen || !screen->geometry().intersects(panel_->frameGeometry())) return {};
    panel_->hide();
    model_.setListening(false);
    Settings::shared().set(openKey, false);
    // The application to return to is handed to the caller, not activated here as close does, so
    // the focus does not jump away before the menu opens.
    GiveWay out{true, previous_};
    previous_.reset();
    slog(QStringLiteral("today: notepad gave way to the pill's menu"));
    return out;
}
