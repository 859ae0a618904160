/*
 * Takes pictures of the screen and turns them into kept shots or into copied text. Both entry
 * points go through capture, which checks permission, freezes the screens, lets the user pick an
 * area where one is needed, and hands back the path of a temporary PNG or nothing. The entry point
 * reads that file into memory, deletes it on leaving its callback, and works from the bytes after
 * that. The work runs as a chain of callbacks, so what a later step needs is captured by value. A
 * picture is written to the shots folder before its record enters the store, so a failed write
 * leaves no record.
 */
#include "screenshots/ui/ShotTaker.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QClipboard>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QPixmap>
#include <QRegularExpression>
#include <QScreen>

#include "core/Clock.h"
#include "core/Files.h"
#include "core/Log.h"
#include "core/Paths.h"
#include "core/RichCopy.h"
#include "core/Settings.h"
#include "core/StillImage.h"
#include "core/Uuid.h"
#include "nav/ShotsNav.h"
#include "platform/Apps.h"
#include "platform/ScreenCapture.h"
#include "platform/ScreenCaptureAccess.h"
#include "screenshots/ShotGeometry.h"
#include "screenshots/ShotStore.h"
#include "screenshots/TextReader.h"
#include "screenshots/ui/ShotHooks.h"
#include "screenshots/ui/ShotToast.h"

namespace {

QString ms(double since) { return QString::number(qint64((Clock::shared().monotonic() - since) * 1000)); }

QString frontName() {
    const auto front = Apps::shared().frontmost();
    return front ? front->name : QString();
}

// " from " and the program the user was in, for the log; nothing when no program was in front.
QString fromApp(const QString& app) { return app.isEmpty() ? QString() : QStringLiteral(" from ") + app; }

// Deletes the temporary file on every path out of the function that read it.
struct TempFile {
    // An empty path deletes nothing. A copy of this struct would delete the file when the copy
    // goes, so it is kept as one local object.
    QString path;
    ~TempFile() {
        if (!path.isEmpty()) QFile::remove(path);
    }
};

}  // namespace

namespace {
// Not owned: whoever installs an access object must keep it alive while it is installed. Null
// means the built-in one is used.
ScreenCaptureAccess* installedAccess = nullptr;
}

ScreenCaptureAccess& ScreenCaptureAccess::shared() {
    static ScreenCaptureAccess desktop;
    return installedAccess ? *installedAccess : desktop;
}

void ScreenCaptureAccess::setShared(ScreenCaptureAccess* access) { installedAccess = access; }

ShotTaker& ShotTaker::shared() {
    static ShotTaker* taker = new ShotTaker;  // lives until exit
    return *taker;
}

// Gives a folder only this user can enter, or nothing, in which case the capture is given up
// rather than written elsewhere. Screen pictures can show private things, so both the base taken
// from the environment and the folder itself are checked.
std::optional<QString> ShotTaker::tempFolder() {
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    // The runtime folder only when it is the user's own and no one else may enter it; otherwise a folder
    // of the (0700) data folder, never a shared /tmp.
    QString base = Paths::dir();
    if (!runtime.isEmpty() && QDir::isAbsolutePath(runtime)) {
        struct stat folder {};
        // The mask 077 covers all group and other bits: mode 0700 leaves 0 and passes, while 0750
        // leaves 050 and sends the capture to the data folder.
        if (::stat(QFile::encodeName(runtime).constData(), &folder) == 0 && S_ISDIR(folder.st_mode) &&
            folder.st_uid == ::geteuid() && (folder.st_mode & 077) == 0)
            base = runtime;
        else
            slog(QStringLiteral("screenshot: the runtime folder ") + runtime +
                 QStringLiteral(" is not private; captures go to the data folder"));
    }
    const QString folder = QDir(base).filePath(QStringLiteral("parlune-capture"));
    const QByteArray native = QFile::encodeName(folder);
    ::mkdir(native.constData(), 0700);
    // The result of mkdir is not looked at, since the folder usually exists already; this check
    // decides instead. lstat does not follow links, so a symbolic link in the folder's place is
    // refused even when it leads to a private directory.
    struct stat info {};
    if (::lstat(native.constData(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid() ||
        (info.st_mode & 077) != 0) {
        slog(QStringLiteral("screenshot: no private folder for the capture at ") + folder);
        return std::nullopt;
    }
    return folder;
}

// An unset `only` asks for all screens; otherwise just the one under the pointer is read, or the
// primary one when the pointer is on none. Pictures that cannot be converted are left out, so
// `done` may get an empty list along with an empty error.
void ShotTaker::grabScreens(bool onlyUnderPointer, std::function<void(QList<AreaPicker::Frozen>, QString)> done) {
    std::optional<QRect> only;
    if (onlyUnderPointer) {
        QScreen* under = QGuiApplication::screenAt(QCursor::pos());
        if (!under) under = QGuiApplication::primaryScreen();
        // With no screen at all the error stays empty, which capture logs but does not show to the
        // user.
        if (!under) return done({}, QString());
        only = under->geometry();
    }
    ScreenCapture::shared().stills(only, [done](std::optional<QList<CaptureStill>> stills, const QString& error) {
        QList<AreaPicker::Frozen> out;
        for (const CaptureStill& still : stills.value_or(QList<CaptureStill>())) {
            QImage picture = StillImage::picture(still);
            if (!picture.isNull()) out.append({still.frame, std::move(picture)});
        }
        done(out, error);
    });
}

// Cuts `rect`, given relative to the primary screen's origin, out of the frozen pictures and joins
// the parts into one image. The first screen it touches sets the pixel density of the result, and
// parts from other screens are scaled to it. The result is null when no screen overlaps the
// rectangle.
QImage ShotTaker::crop(const QList<AreaPicker::Frozen>& screens, const QRectF& rect) {
    const QRectF global = ShotGeometry::toGlobal(rect, AreaPicker::primaryOrigin());
    double ratio = 1;
    for (const auto& s : screens)
        if (QRectF(s.geometry).intersects(global)) {
            // Picture pixels per desktop unit: a picture 3840 wide for a screen 1920 wide gives 2.
            // The lower bound of 1 avoids dividing by a zero width.
            ratio = double(s.picture.width()) / std::max(1, s.geometry.width());
            break;
        }
    QImage out;
    for (const auto& s : screens) {
        const double r = double(s.picture.width()) / std::max(1, s.geometry.width());
        const QRect part = ShotGeometry::cropIn(QRectF(s.geometry), global, r);
        if (part.isEmpty()) continue;
        // Made only once a part is found, so that no overlap leaves it null. Black stays wherever
        // the rectangle covers no screen.
        if (out.isNull()) {
            out = QImage((global.size() * ratio).toSize(), QImage::Format_RGB32);
            out.fill(Qt::black);
        }
        QPainter p(&out);
        // Example: the result has ratio 2, and this screen has r = 1 and begins 100 units into the
        // rectangle. Its part is then drawn at x = 200, and 100 picture pixels become 200 wide.
        const QPointF at = (QRectF(s.geometry).intersected(global).topLeft() - global.topLeft()) * ratio;
        p.drawImage(QRectF(at, QSizeF(part.size()) * (ratio / r)), s.picture, part);
    }
    return out;
}

// The random name keeps captures from overwriting each other. On success the file belongs to the
// caller, which has to delete it; `since` only feeds the logged duration.
std::optional<QString> ShotTaker::writeTemp(const QImage& image, double since) {
    const auto png = ShotImage::pngData(image);
    if (!png) return std::nullopt;
    const auto folder = tempFolder();
    if (!folder) return std::nullopt;
    const QString path =
        QDir(*folder).filePath(QStringLiteral("parlune-") + Uuid::text(Uuid::make()) + QStringLiteral(".png"));
    if (!Files::writeAtomic(path, *png, true)) {
        slog(QStringLiteral("screenshot: in-app capture failed (couldn't write ") + path + QStringLiteral(")"));
        return std::nullopt;
    }
    slog(QStringLiteral("screenshot: taken in Parlune ") + QString::number(image.width()) + QLatin1Char('x') +
         QString::number(image.height()) + QStringLiteral(" in ") + ms(since) + QStringLiteral(" ms"));
    return path;
}

// Each way out calls `done`, with the path of a temporary file the receiver must delete, or with
// nothing after a refusal, a failed read or a cancelled pick.
void ShotTaker::capture(Area area, std::function<void(std::optional<QString>)> done) {
    ScreenCaptureAccess& access = ScreenCaptureAccess::shared();
    if (!access.allowed()) {
        access.request();
        // Asked a second time because the request may have been granted by now; only a lasting
        // refusal shows the message.
        if (!access.allowed()) {
            ShotToast::shared().message(QStringLiteral("Allow Screen Recording for Parlune"),
                                        QStringLiteral("Allow screen capture for Parlune in the desktop's settings. "
                                                       "Then try again."),
                                        true);
            done(std::nullopt);
            return;
        }
    }
    // Started after the permission step, so time spent on a prompt is not counted as capture time.
    const double t = Clock::shared().monotonic();
    grabScreens(area == Area::screen, [this, area, t, done](QList<AreaPicker::Frozen> screens, QString error) {
        if (screens.isEmpty()) {
            slog(QStringLiteral("screenshot: in-app capture failed (") +
                 (error.isEmpty() ? QStringLiteral("the screen could not be read") : error) + QStringLiteral(")"));
            // A desktop that offers no way, or said no, is told to the user; on X11 this stays quiet.
            if (!error.isEmpty()) ShotToast::shared().message(QStringLiteral("Couldn't read the screen"), error, false);
            done(std::nullopt);
            return;
        }
        pickFrom(area, screens, t, done);
    });
}

// Needs at least one screen, since front() is read without a check; capture has already turned an
// empty list away.
void ShotTaker::pickFrom(Area area, const QList<AreaPicker::Frozen>& screens, double since,
                         std::function<void(std::optional<QString>)> done) {
    if (area == Area::screen) {
        // crop expects a rectangle relative to the primary screen's origin and converts it back,
        // so the global geometry is converted here first.
        const QRectF rect = ShotGeometry::toTopLeft(QRectF(screens.front().geometry), AreaPicker::primaryOrigin());
        done(writeTemp(crop(screens, rect), since));
        return;
    }
    slog(QStringLiteral("screenshot: selector up"));
    const double picking = Clock::shared().monotonic();
    // The frozen screens are captured by value, so the result is cut from the pictures taken
    // before the selector came up and does not contain the selector itself.
    AreaPicker::pick(area == Area::window, screens, [this, screens, picking, done](AreaPicker::Result result) {
        slog(QStringLiteral("screenshot: selector done after ") + ms(picking) + QStringLiteral(" ms"));
        if (!result) {
            done(std::nullopt);
            return;
        }
        // A fresh start time keeps the user's selecting out of the duration that writeTemp logs;
        // the selector's own time is logged above.
        done(writeTemp(crop(screens, *result), Clock::shared().monotonic()));
    });
}

// Order matters here: the picture is kept, then recorded, then copied, and only then announced by
// sound and by the editor or toast. `finished` may be empty; it gets false for a cancelled pick as
// well as for a failure.
void ShotTaker::screenshot(Area area, std::function<void(bool)> finished) {
    const double t0 = Clock::shared().monotonic();
    slog(QStringLiteral("screenshot: start"));
    const QString app = frontName();  // before the picker: the program the user was in
    auto fail = [t0, finished] {
        slog(QStringLiteral("screenshot: none, ") + ms(t0) + QStringLiteral(" ms"));
        if (finished) finished(false);
    };
    capture(area, [t0, app, fail, finished](std::optional<QString> url) {
        if (!url) return fail();
        // Lives until this callback returns, early returns included. Everything below uses
        // `bytes`, so nothing depends on the file after the read.
        TempFile temp{*url};
        const auto bytes = Files::read(*url);
        if (!bytes) return fail();
        slog(QStringLiteral("screenshot: picture in hand ") + ms(t0) + QStringLiteral(" ms"));
        Shot shot = Shot::make();
        shot.file = QStringLiteral("shot-") + ShotStore::stamp() + QStringLiteral(".png");
        // Kept before the temporary file goes; a shot that was not kept is not announced as copied.
        if (!Files::writeAtomic(QDir(Paths::shots()).filePath(shot.file), *bytes)) {
            slog(QStringLiteral("screenshot: couldn't keep the picture ") + shot.file);
            ShotToast::shared().message(QStringLiteral("Couldn't save the screenshot"),
                                        QStringLiteral("The picture couldn't be written to the screenshots folder."),
                                        false);
            return fail();
        }
        // Measured from the encoded bytes, so the record describes the file that was written.
        const QSize size = ShotImage::pixelSize(*bytes);
        shot.app = app;
        shot.width = size.width();
        shot.height = size.height();
        ShotStore& store = ShotStore::shared();
        store.add(shot);
        slog(QStringLiteral("screenshot: saved ") + ms(t0) + QStringLiteral(" ms"));
        QClipboard* clipboard = QGuiApplication::clipboard();
        clipboard->clear();
        const QImage image = QImage::fromData(*bytes);
        // The kept file and its record do not depend on decoding: if it fails, no picture is put
        // on the clipboard.
        if (!image.isNull()) clipboard->setImage(image);
        slog(QStringLiteral("screenshot: copied ") + ms(t0) + QStringLiteral(" ms"));
        ShotsNav::shared().setJustCopied(shot.id);
        ShotHooks::playSound(QStringLiteral("Grab"));
        if (Settings::shared().boolean(QStringLiteral("shotOpenEditor"), false))
            ShotHooks::openEditor(shot);
        else
            ShotToast::shared().shot(shot);
        slog(QStringLiteral("screenshot ") + QString::number(shot.width) + QLatin1Char('x') +
             QString::number(shot.height) + fromApp(app) + QStringLiteral(", on screen ") + ms(t0) +
             QStringLiteral(" ms"));
        // Words are filed under the shot's id in the store, because the local shot is only a copy
        // and is gone once this callback returns. A failed reading stores an empty text, and
        // `finished` does not depend on the outcome.
        const QUuid id = shot.id;
        TextReader::read(*bytes, &store, [id](std::optional<QString> words) {
            ShotStore::shared().setText(id, words.value_or(QString()));
        });
        if (finished) finished(true);
    });
}

// Lets the user drag out a region, reads its words and copies them, keeping the picture as a shot
// of kind "text". `finished` takes no result, so the caller cannot tell a cancelled pick from a
// success.
void ShotTaker::grabText(std::function<void()> finished) {
    const QString app = frontName();
    auto end = [finished] {
        if (finished) finished();
    };
    capture(Area::region, [app, end](std::optional<QString> url) {
        if (!url) return end();
        TempFile temp{*url};
        const auto bytes = Files::read(*url);
        if (!bytes) return end();
        ShotToast::shared().message(QStringLiteral("Reading the text…"), std::nullopt, false);
        const double t = Clock::shared().monotonic();
        // The reader's callback may outlive this one, so it holds its own handle on the bytes;
        // QByteArray shares its data, which makes the copy cheap.
        const QByteArray picture = *bytes;
        TextReader::read(picture, &ShotTaker::shared(), [app, end, t, picture](std::optional<QString> read) {
            // A failed reading and one that found only blanks both end up empty here and get the
            // same message; neither touches the clipboard or keeps a picture.
            const QString words = read.value_or(QString()).trimmed();
            if (words.isEmpty()) {
                ShotToast::shared().message(QStringLiteral("No text found there"),
                                            QStringLiteral("Try dragging a little wider around the words."), false);
                return end();
            }
            // Copied before the picture is written, so a full disk cannot cost the user the words.
            RichCopy::copy(words);
            Shot shot = Shot::make();
            shot.kind = QStringLiteral("text");
            shot.file = QStringLiteral("grab-") + ShotStore::stamp() + QStringLiteral(".png");
            shot.text = words;
            shot.app = app;
            const QSize size = ShotImage::pixelSize(picture);
            shot.width = size.width();
            shot.height = size.height();
            // The words are on the clipboard either way; only a picture that was written gets a record.
            const bool kept = Files::writeAtomic(QDir(Paths::shots()).filePath(shot.file), picture);
            if (kept)
                ShotStore::shared().add(shot);
            else
                slog(QStringLiteral("grab text: couldn't keep the picture ") + shot.file);
            ShotsNav::shared().setJustCopied(shot.id);
            ShotHooks::playSound(QStringLiteral("Pop"));
            // The toast is told whether the picture was kept, since without it there is no record
            // in the store behind this shot.
            ShotToast::shared().text(shot, kept);
            // Counts from the start of the reading, not from the selection, and is logged to one
            // decimal: 1.26 seconds reads "1.3s".
            const double seconds = Clock::shared().monotonic() - t;
            slog(QStringLiteral("grab text: ") + QString::number(ShotToast::countWords(words)) +
                 QStringLiteral(" words in ") + QString::asprintf("%.1f", seconds) + QStringLiteral("s") +
                 fromApp(app));
            end();
        });
    });
}
