#include "look/ShotsNav.h"

#include <QCursor>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include "core/Clock.h"
#include "core/Log.h"
#include "core/Settings.h"

namespace {
template <typename T>
void assign(std::optional<T>& field, const std::optional<T>& value, ShotsNav* nav, void (ShotsNav::*changed)()) {
    if (field == value) return;
    field = value;
    emit(nav->*changed)();
}

QString flag(bool b) { return b ? QStringLiteral("true") : QStringLiteral("false"); }

void raise(QWidget* window) {
    window->raise();
    window->activateWindow();  // on X11 a _NET_ACTIVE_WINDOW request to the window manager
}
}  // namespace

ShotsNav& ShotsNav::shared() {
    static ShotsNav* nav = new ShotsNav;  // kept until quit
    return *nav;
}

void ShotsNav::setPane(std::optional<Pane> pane) { assign(pane_, pane, this, &ShotsNav::paneChanged); }
void ShotsNav::setOpenShot(std::optional<QUuid> id) { assign(openShot_, id, this, &ShotsNav::openShotChanged); }
void ShotsNav::setOpenMeeting(std::optional<QUuid> id) {
    assign(openMeeting_, id, this, &ShotsNav::openMeetingChanged);
}
void ShotsNav::setOpenRecording(std::optional<QUuid> id) {
    assign(openRecording_, id, this, &ShotsNav::openRecordingChanged);
}
void ShotsNav::setJustCopied(std::optional<QUuid> id) { assign(justCopied_, id, this, &ShotsNav::justCopiedChanged); }

void ShotsNav::setCrux(std::optional<Crux> crux) {
    crux_ = std::move(crux);
    emit cruxChanged();
}

void ShotsNav::setTranslate(std::optional<TranslateRequest> request) {
    translate_ = std::move(request);
    emit translateChanged();
}

void ShotsNav::postOpenMain() { emit parluneOpenMain(); }

void ShotsNav::go(Pane pane) {
    shared().setPane(pane);
    shared().postOpenMain();
}

void ShotsNav::open(const std::optional<Shot>& shot) {
    shared().setPane(Pane::shots);
    shared().postOpenMain();
    shared().setOpenShot(shot ? std::optional<QUuid>(shot->id) : std::nullopt);
}

bool ShotsNav::follow() {
    const QVariant v = Settings::shared().value(QStringLiteral("toolOpensApp"));
    if (v.typeId() == QMetaType::Bool) return v.toBool();
    // Read back from the settings file a boolean is the text "true" or "false"; anything else is not one.
    if (v.typeId() == QMetaType::QString) return v.toString() != QLatin1String("false");
    return true;
}

std::optional<QPoint> ShotsNav::moveTo(const QRect& frame, const QList<Screen>& screens, const QPoint& mouse) {
    for (const Screen& screen : screens) {
        if (!screen.frame.contains(mouse)) continue;
        if (frame.intersects(screen.frame)) return std::nullopt;
        const QRect& vf = screen.visible;
        const int x = vf.x() + vf.width() / 2 - frame.width() / 2;
        // Centred, but never below the bottom of the visible area: a window taller than it sits on
        // that bottom edge (top-left coordinates: the top is raised until the bottom fits).
        const int centred = vf.y() + (vf.height() - frame.height()) / 2;
        const int y = std::min(centred, vf.y() + vf.height() - frame.height());
        return QPoint(x, y);
    }
    return std::nullopt;
}

void ShotsNav::bringForward(QWidget* window) {
    if (!window) return;
    QList<Screen> screens;
    for (QScreen* s : QGuiApplication::screens()) screens.append({s->geometry(), s->availableGeometry()});
    if (const auto to = moveTo(window->frameGeometry(), screens, QCursor::pos())) window->move(*to);
    // Linux has no activation policy to switch: a window of ours always has a taskbar entry.
    if (window->isMinimized()) window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->show();
    raise(window);
    QPointer<QWidget> later(window);
    Clock::shared().after(0.25, [later] {
        if (!later) return;
        raise(later);
        const QRect f = later->frameGeometry();
        const bool exposed = later->windowHandle() && later->windowHandle()->isExposed();
        slog(QStringLiteral("bring forward ") + later->windowTitle() + QStringLiteral(": visible=") +
             flag(later->isVisible()) + QStringLiteral(" onScreen=") + flag(exposed) + QStringLiteral(" frame=") +
             QString::number(f.x()) + QLatin1Char(',') + QString::number(f.y()) + QLatin1Char(' ') +
             QString::number(f.width()) + QLatin1Char('x') + QString::number(f.height()) + QStringLiteral(" active=") +
             flag(QGuiApplication::applicationState() == Qt::ApplicationActive));
    });
}

void ShotsNav::resetForTests() {
    pane_.reset();
    openShot_.reset();
    openMeeting_.reset();
    openRecording_.reset();
    justCopied_.reset();
    crux_.reset();
    translate_.reset();
}
