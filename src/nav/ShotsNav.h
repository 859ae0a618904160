#pragma once
// The one place where parts outside the main window leave requests for it: which page to show, which
// shot, meeting or recording to open, which shot was just copied. Each field but `justCopied` is
// one-shot: the page that handles it takes the value and sets the field back to none. `parluneOpenMain`
// asks for the main window to come forward; the app's start-up answers it by opening (or creating) the
// window and calling `bringForward`. Main thread only.
#include <QObject>
#include <QPoint>
#include <QRect>
#include <QUuid>
#include <optional>

#include "cleanup/CruxNotes.h"
#include "nav/TranslateRequest.h"
#include "screenshots/Shot.h"
#include "window/Pane.h"

class QWidget;

class ShotsNav : public QObject {
    Q_OBJECT
public:
    static ShotsNav& shared();

    // A crux result with the text it sums up, for the Proofread & Crux page.
    struct Crux {
        QString text;
        CruxNotes notes;
    };

    std::optional<Pane> pane() const { return pane_; }
    std::optional<QUuid> openShot() const { return openShot_; }
    std::optional<QUuid> openMeeting() const { return openMeeting_; }
    std::optional<QUuid> openRecording() const { return openRecording_; }
    std::optional<QUuid> justCopied() const { return justCopied_; }
    const std::optional<Crux>& crux() const { return crux_; }
    const std::optional<TranslateRequest>& translate() const { return translate_; }
    // A PDF to open on the Sign page.
    const std::optional<QString>& signFile() const { return signFile_; }

    void setPane(std::optional<Pane> pane);
    void setOpenShot(std::optional<QUuid> id);
    void setOpenMeeting(std::optional<QUuid> id);
    void setOpenRecording(std::optional<QUuid> id);
    void setJustCopied(std::optional<QUuid> id);
    // Always announced, even when equal: a crux or a translation asked for twice is shown twice.
    void setCrux(std::optional<Crux> crux);
    void setTranslate(std::optional<TranslateRequest> request);
    // Always announced (emits `parluneSignOpenFile`): the same file asked for twice opens twice.
    void setSignFile(std::optional<QString> path);

    // Asks for the main window (emits `parluneOpenMain`).
    void postOpenMain();

    // Shows `pane` and asks for the window.
    static void go(Pane pane);
    // Shows the Sign page, asks for the window, then asks for `path` to be opened there.
    static void openSignFile(const QString& path);
    // Shows the screenshots page, asks for the window, then asks for `shot` (or none): in that order.
    static void open(const std::optional<Shot>& shot);
    // The `toolOpensApp` setting: whether a tool that finishes outside the window opens it on its
    // result. True unless stored as a boolean false.
    static bool follow();

    // Raises and activates `window` on the screen under the mouse, moving it there first when it lies
    // wholly on another screen; repeats the raise 0.25 s later and logs what came of it. Null: nothing.
    // Built in parlune_desktop: it needs widgets.
    static void bringForward(QWidget* window);
    // Where a window of `frame` goes for a mouse at `mouse` given the screens (full and available
    // areas, in the order the system lists them): none when it stays put.
    struct Screen {
        QRect frame;
        QRect visible;
    };
    static std::optional<QPoint> moveTo(const QRect& frame, const QList<Screen>& screens, const QPoint& mouse);

    // Back to a fresh instance (tests).
    void resetForTests();

signals:
    void parluneOpenMain();
    void paneChanged();
    void openShotChanged();
    void openMeetingChanged();
    void openRecordingChanged();
    void justCopiedChanged();
    void cruxChanged();
    void translateChanged();
    void parluneSignOpenFile();

private:
    ShotsNav() = default;
    std::optional<Pane> pane_;
    std::optional<QUuid> openShot_, openMeeting_, openRecording_, justCopied_;
    std::optional<Crux> crux_;
    std::optional<TranslateRequest> translate_;
    std::optional<QString> signFile_;
};
