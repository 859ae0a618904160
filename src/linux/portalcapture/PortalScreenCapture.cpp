/*
 * Takes stills and screen recordings through the desktop portal, with every D-Bus step answered in
 * a callback. For a recording, prepare() runs the session's steps in turn and parks the result in
 * shared_, which open() takes out and turns into a frame reader. For stills, asks wait in a queue;
 * each answer's file is read, cut into displays and handed to the ask at the front. The callbacks
 * use this object, so it has to outlive the requests it started.
 */
#include "linux/portalcapture/PortalScreenCapture.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusUnixFileDescriptor>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QSet>
#include <QStandardPaths>

#include "core/Files.h"
#include "core/Log.h"
#include "core/Settings.h"
#include "core/StillImage.h"
#include "linux/portal/PortalRequest.h"
#include "linux/x11/ScreenDisplays.h"
#include "linux/portalcapture/PipeWireFrames.h"
#include "linux/portalcapture/PortalAnswers.h"

namespace {
const QString screenshotPortal = QStringLiteral("org.freedesktop.portal.Screenshot");
const QString castPortal = QStringLiteral("org.freedesktop.portal.ScreenCast");
constexpr int shotLimitMs = 120'000;    // no dialog, but a desktop may first ask the user once
constexpr int askLimitMs = 300'000;     // the first start waits for the user's choice
constexpr int stepLimitMs = 10'000;     // every other step of a screen-sharing session
// 512 shifted by 20 is 536,870,912 bytes, the limit given when the screenshot file is read.
constexpr qint64 pictureLimit = 512LL << 20;

// `feature` has to be plural to fit the sentence's "are off".
QString noPortal(const QString& what, const QString& feature) {
    return QStringLiteral("This Wayland session has no ") + what +
           QStringLiteral(" portal (xdg-desktop-portal with the desktop's own backend), so ") + feature +
           QStringLiteral(" are off.");
}

// The displays as the program's screens place them.
QList<QRect> screenFrames() {
    // These are device-independent pixels, so on a scaled display they differ from the pixels of a
    // screenshot or a stream.
    QList<QRect> out;
    for (QScreen* screen : QGuiApplication::screens()) out.append(screen->geometry());
    return out;
}

QRect spanOf(const QList<QRect>& frames) {
    QRect span;
    // Uniting with a null rectangle gives the other one, so the first frame needs no special case.
    // 1920x1080 at (0, 0) and 1280x1024 at (1920, 0) span 3200x1080; no frames give an empty span.
    for (const QRect& r : frames) span = span.united(r);
    return span;
}

// Whether the session's portal has `interface`; a yes is kept (a portal does not lose one while it runs),
// a no is asked again next time, since the portal may have started meanwhile.
bool offers(const QDBusConnection& bus, const QString& interface) {
    // Shared by all instances and not locked, so it is to be used from one thread.
    static QSet<QString> seen;
    if (seen.contains(interface)) return true;
    if (Portal::version(bus, interface) == 0) return false;
    seen.insert(interface);
    return true;
}

// Sent without waiting for a reply. An empty handle does nothing, which lets failures before a
// session exists come through here too.
void closeSession(QDBusConnection bus, const QString& session) {
    if (session.isEmpty()) return;
    bus.send(QDBusMessage::createMethodCall(Portal::service, session, QStringLiteral("org.freedesktop.portal.Session"),
                                            QStringLiteral("Close")));
}
}  // namespace

// A screen-sharing session the desktop started: what `open` turns into frames.
struct PortalScreenCapture::Shared {
    explicit Shared(QDBusConnection connection) : bus(std::move(connection)) {}
    QDBusConnection bus;
    QString session;
    int fd = -1;
    PortalAnswers::Stream stream;
    // Whoever drops a Shared ends the sharing with it: the descriptor is closed unless it was
    // handed on, then the session is closed at the portal.
    ~Shared() {
        if (fd >= 0) ::close(fd);
        closeSession(bus, session);
    }
};

PortalScreenCapture::PortalScreenCapture(QDBusConnection bus) : bus_(std::move(bus)) {}

// Defined here because destroying shared_ needs the full Shared type, which the header only
// declares.
PortalScreenCapture::~PortalScreenCapture() = default;

QString PortalScreenCapture::tokenKey() { return QStringLiteral("screenCastToken"); }

std::optional<CaptureContent> PortalScreenCapture::content(QString& error) {
    if (!offers(bus_, castPortal)) {
        error = noPortal(QStringLiteral("screen-sharing"), QStringLiteral("screen recordings"));
        return std::nullopt;
    }
    CaptureContent out;
    out.displays = screenDisplays();
    if (out.displays.isEmpty()) {
        error = QStringLiteral("No display to record");
        return std::nullopt;
    }
    return out;
}

// Runs CreateSession, SelectSources, Start and OpenPipeWireRemote, each from the callback of the
// one before, as each needs the session or its outcome. `done` gets an empty text once shared_ is
// filled, or the reason of the failure.
void PortalScreenCapture::prepare(std::function<void(const QString& error)> done) {
    shared_.reset();  // a session started for an earlier recording that never opened
    if (!offers(bus_, castPortal))
        return done(noPortal(QStringLiteral("screen-sharing"), QStringLiteral("screen recordings")));
    // Numbers this attempt so that a late answer can tell it was overtaken: if a second call
    // raises preparing_ to 2 while run 1 waits, run 1 ends without calling its `done`.
    const quint64 run = ++preparing_;
    auto fail = [this, done, run](const QString& why, const QString& session) {
        // The session is closed even for an overtaken run; only the report to the caller is held
        // back.
        closeSession(bus_, session);
        slog(QStringLiteral("screen rec: the desktop's screen sharing: ") + why);
        if (run == preparing_) done(why);
    };
    QVariantMap create{{QStringLiteral("session_handle_token"), Portal::token(QStringLiteral("parlune_cast"))}};
    Portal::Request::start(bus_, castPortal, QStringLiteral("CreateSession"), {}, create, stepLimitMs,
                           [this, done, run, fail](const Portal::Response& made) {
        QString why;
        const QString session = PortalAnswers::session(made.code, made.results, why);
        if (session.isEmpty()) return fail(why, {});
        QVariantMap select{{QStringLiteral("types"), uint(1)},  // displays
                           {QStringLiteral("multiple"), false},
                           {QStringLiteral("persist_mode"), uint(2)}};  // until the user takes it back
        // With a saved token the desktop can restore the earlier choice; without one it asks the
        // user.
        const QString token = Settings::shared().string(tokenKey());
        if (!token.isEmpty()) select.insert(QStringLiteral("restore_token"), token);
        Portal::Request::start(bus_, castPortal, QStringLiteral("SelectSources"), {QVariant::fromValue(QDBusObjectPath(session))},
                               select, stepLimitMs, [this, done, run, fail, session](const Portal::Response& selected) {
            if (!selected.ok()) return fail(PortalAnswers::refused(selected.code, QStringLiteral("screen recording")), session);
            Portal::Request::start(bus_, castPortal, QStringLiteral("Start"),
                                   {QVariant::fromValue(QDBusObjectPath(session)), QString()}, {}, askLimitMs,
                                   [this, done, run, fail, session](const Portal::Response& answer) {
                const PortalAnswers::Started started = PortalAnswers::started(answer.code, answer.results);
                // A token the desktop no longer takes would fail every start: the next one asks afresh.
                if (answer.code == 2) Settings::shared().remove(tokenKey());
                // After a refusal (code 1) this returns with the saved token untouched, so turning
                // down one recording does not forget the earlier permission.
                if (!started.error.isEmpty()) return fail(started.error, session);
                // The saved token is replaced by the one this answer brings, or dropped when it
                // brings none, so the next start does not offer the one just used.
                if (!started.restoreToken.isEmpty())
                    Settings::shared().set(tokenKey(), started.restoreToken);
                else
                    Settings::shared().remove(tokenKey());
                // A plain call instead of a Portal::Request, because this method returns the
                // descriptor in its reply and not through a Response signal.
                QDBusMessage call = QDBusMessage::createMethodCall(Portal::service, Portal::path, castPortal,
                                                                   QStringLiteral("OpenPipeWireRemote"));
                call << QVariant::fromValue(QDBusObjectPath(session)) << QVariantMap();
                auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call, stepLimitMs));
                // The first stream can be taken unchecked: started() sets an error when the list
                // is empty, and that case has returned above. The watcher is its own context and
                // deletes itself once finished.
                QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                                 [this, done, run, fail, session, stream = started.streams.front()](QDBusPendingCallWatcher* w) {
                    w->deleteLater();
                    const QDBusPendingReply<QDBusUnixFileDescriptor> reply = *w;
                    // The reply closes its own descriptor when it goes, so a duplicate is taken to
                    // outlive it. A failed dup also gives -1 and ends in the same error.
                    const int fd = reply.isError() || !reply.value().isValid() ? -1 : ::dup(reply.value().fileDescriptor());
                    if (fd < 0)
                        return fail(QStringLiteral("The desktop shared the screen but gave no way to read it."), session);
                    // Filled before the run is compared, so that returning early destroys it and
                    // thereby closes both the descriptor and the session.
                    auto shared = std::make_unique<Shared>(bus_);
                    shared->session = session;
                    shared->fd = fd;
                    shared->stream = stream;
                    if (run != preparing_) return;  // a newer recording asked meanwhile; this one goes
                    shared_ = std::move(shared);
                    slog(QStringLiteral("screen rec: the desktop shares the screen (stream ") +
                         QString::number(stream.node) + QStringLiteral(")"));
                    done(QString());
                });
            });
        });
    });
}

// Uses up the prepared session: a second call needs another prepare() first. The window id is
// ignored, as only displays are offered.
std::unique_ptr<ScreenFrames> PortalScreenCapture::open(const QRect& area, quint64, QString& error) {
    if (!shared_) {
        error = QStringLiteral("The desktop is not sharing the screen");
        return nullptr;
    }
    std::unique_ptr<Shared> shared = std::move(shared_);
    // The stream shows the whole desktop unless the desktop says where it stands.
    const qreal scale = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->devicePixelRatio() : 1;
    const QRect span = spanOf(screenFrames());
    // The frames are device-independent, so they are scaled to pixels: with a ratio of 2, a span
    // of 1920x1080 becomes 3840x2160. `area` is passed on unscaled and has to be in the same
    // pixels already.
    QRect shown(span.topLeft() * scale, span.size() * scale);
    // Both are needed to place the stream; with a position alone the whole span stays in use.
    if (shared->stream.position && !shared->stream.size.isEmpty())
        shown = QRect(*shared->stream.position * scale, shared->stream.size * scale);
    // The frame reader owns the descriptor from here on. Leaving -1 behind keeps ~Shared from
    // closing it a second time.
    const int fd = std::exchange(shared->fd, -1);
    const quint32 node = shared->stream.node;
    // std::function needs a callable that can be copied, which a captured unique_ptr would
    // prevent. The copies share one raw pointer, so the callback may run only once; it closes the
    // session.
    Shared* raw = shared.release();
    return PipeWireFrames::open(fd, node, area, shown, [raw] { delete raw; }, error);
}

QList<CaptureStill> PortalScreenCapture::cut(const QImage& whole, const QList<QRect>& screens, std::optional<QRect> only) {
    QList<CaptureStill> out;
    const QRect span = spanOf(screens);
    if (whole.isNull() || span.isEmpty()) return out;
    // Picture pixels per unit of the span, for each axis. A 3840 wide picture of a 1920 wide span
    // gives 2, so a display starting 960 into the span is cut from pixel 1920.
    const double sx = double(whole.width()) / span.width(), sy = double(whole.height()) / span.height();
    for (const QRect& frame : screens) {
        if (only && frame != *only) continue;
        // The span's corner is subtracted first, since it can be negative when a display lies left
        // of or above the origin. Clipping keeps copy() from padding the still with pixels outside
        // the picture.
        const QRect part = QRect(int((frame.x() - span.x()) * sx), int((frame.y() - span.y()) * sy),
                                 int(frame.width() * sx), int(frame.height() * sy))
                               .intersected(whole.rect());
        if (part.isEmpty()) continue;
        // The still carries the display's frame in screen coordinates beside its pixels, so the
        // two may differ in size.
        out.append(StillImage::of(whole.copy(part), frame));
    }
    return out;
}

// The bytes are in memory before the file is removed. When reading fails the file stays; when it
// was read but holds no picture, it is still removed if it passes the checks below.
QImage PortalScreenCapture::take(const QString& path, qint64 since) {
    const std::optional<QByteArray> bytes = Files::read(path, pictureLimit);
    if (!bytes) return {};
    const QImage image = QImage::fromData(*bytes);
    struct stat info {};
    const QByteArray native = QFile::encodeName(path);
    // lstat() does not follow a symbolic link, so a link fails the regular-file test and is left
    // alone. The owner and the time keep older pictures from being deleted; one second of slack
    // allows for coarse file times: for `since` 1000, a file of 999 goes and one of 998 stays.
    if (::lstat(native.constData(), &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid() &&
        qint64(info.st_mtime) >= since - 1)
        ::unlink(native.constData());
    return image;
}

void PortalScreenCapture::stills(std::optional<QRect> only, StillsDone done) {
    asks_.push_back({only, std::move(done)});
    // While a request is running, the ask just waits: the answer's callback calls nextStill() for
    // it.
    if (!asking_) nextStill();
}

void PortalScreenCapture::nextStill() {
    if (asks_.empty()) return;
    asking_ = true;
    if (!offers(bus_, screenshotPortal)) {
        const Ask ask = std::move(asks_.front());
        asks_.pop_front();
        asking_ = false;
        ask.done(std::nullopt, noPortal(QStringLiteral("screenshot"), QStringLiteral("screenshots and text grabs")));
        return nextStill();
    }
    // The desktop saves into the pictures folder and refuses without a word when it is missing.
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    // True only when the folder was missing and has been created here, so that a folder the user
    // already had is not removed later.
    const bool made = !pictures.isEmpty() && !QDir(pictures).exists() && QDir().mkpath(pictures);
    // Taken before the request goes out, so the file written for it cannot look older than the
    // request.
    const qint64 since = QDateTime::currentSecsSinceEpoch();
    Portal::Request::start(bus_, screenshotPortal, QStringLiteral("Screenshot"), {QString()},
                           {{QStringLiteral("interactive"), false}}, shotLimitMs,
                           [this, pictures, made, since](const Portal::Response& answer) {
        // stills() adds at the back, so the ask stays at the front until its answer comes.
        const Ask ask = std::move(asks_.front());
        asks_.pop_front();
        const PortalAnswers::Picture picture = PortalAnswers::screenshot(answer.code, answer.results);
        QString error = picture.error;
        // The portal's own words go to the log only; the caller gets the sentence from
        // PortalAnswers.
        if (!answer.error.isEmpty() && answer.code == 2)
            slog(QStringLiteral("screenshot: the desktop's portal: ") + answer.error);
        QList<CaptureStill> stills;
        if (error.isEmpty()) {
            const QImage whole = take(picture.path, since);
            if (whole.isNull())
                error = QStringLiteral("The screenshot the desktop took could not be read.");
            else
                stills = cut(whole, screenFrames(), ask.only);
        }
        // Has to come after take(), which removes the picture: rmdir() fails on a folder that
        // still holds a file.
        if (made) QDir().rmdir(pictures);  // only when still empty
        asking_ = false;
        // The picture was readable but nothing was cut from it, for example because `only` matches
        // no current screen's frame exactly.
        if (stills.isEmpty() && error.isEmpty()) error = QStringLiteral("The screenshot showed no display.");
        if (stills.isEmpty())
            ask.done(std::nullopt, error);
        else
            ask.done(stills, QString());
        nextStill();
    });
}
