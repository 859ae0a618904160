#include "nav/ShotsNav.h"

#include "core/Settings.h"

namespace {
template <typename T>
void assign(std::optional<T>& field, const std::optional<T>& value, ShotsNav* nav, void (ShotsNav::*changed)()) {
    if (field == value) return;
    field = value;
    emit(nav->*changed)();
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

void ShotsNav::setSignFile(std::optional<QString> path) {
    signFile_ = std::move(path);
    emit parluneSignOpenFile();
}

void ShotsNav::postOpenMain() { emit parluneOpenMain(); }

void ShotsNav::go(Pane pane) {
    shared().setPane(pane);
    shared().postOpenMain();
}

void ShotsNav::openSignFile(const QString& path) {
    go(Pane::sign);
    shared().setSignFile(path);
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

void ShotsNav::resetForTests() {
    pane_.reset();
    openShot_.reset();
    openMeeting_.reset();
    openRecording_.reset();
    justCopied_.reset();
    crux_.reset();
    signFile_.reset();
    translate_.reset();
}
