#include "app/ToolDispatch.h"

#include <QCoreApplication>
#include <QPointer>
#include <QRegularExpression>

#include "app/AppDelegate.h"
#include "app/Fixes.h"
#include "app/PillParts.h"
#include "app/RunStart.h"
#include "app/StatusColors.h"
#include "core/LiveState.h"
#include "core/Log.h"
#include "core/Settings.h"
#include "nav/ShotsNav.h"
#include "input/Hotkey.h"
#include "input/Paster.h"
#include "input/Selection.h"
#include "input/ui/HUD.h"
#include "pill/Pill.h"
#include "pill/PillTools.h"
#include "pill/RightCommand.h"
#include "pill/ToolKeys.h"
#include "platform/KeySender.h"
#include "platform/Keys.h"

namespace {
// Applications that are a call (the Linux ids of the same programs).
bool isCall(const RunningApp& app) {
    static const QStringList ids = {"us.zoom.xos",        "com.microsoft.teams2",       "com.microsoft.teams",
                                    "com.apple.FaceTime", "com.cisco.webexmeetingsapp", "zoom",
                                    "teams-for-linux",    "microsoft teams - preview",  "webex"};
    return ids.contains(app.id, Qt::CaseInsensitive);
}

std::optional<QString> trimmed(const std::optional<QString>& text) {
    if (!text) return std::nullopt;
    const QString t = text->trimmed();
    if (t.isEmpty()) return std::nullopt;
    return t;
}
}  // namespace

ToolDispatch::ToolDispatch(AppDelegate& app, TrayArsenal& tray) : app_(app), tray_(tray) {}

int ToolDispatch::wordCount(const QString& text) {
    static const QRegularExpression space(QStringLiteral("\\s+"), QRegularExpression::UseUnicodePropertiesOption);
    return int(text.split(space, Qt::SkipEmptyParts).size());
}

bool ToolDispatch::isSelf(const std::optional<RunningApp>& app) const {
    return app && app->pid == QCoreApplication::applicationPid();
}

void ToolDispatch::message(const QString& text, double hideAfter) {
    app_.hud().show(text, StatusColors::grey());
    app_.hud().hide(hideAfter);
}

ToolDispatch::Suggestion ToolDispatch::suggest(int n, bool massageAllowed, bool inCall, bool meeting,
                                               const std::optional<RunningApp>& target) {
    if (n >= 60) return {"crux", QString::number(n) + QStringLiteral(" words highlighted · Crux sums it up")};
    if (n >= 8)
        return {massageAllowed ? "massage" : "proofread",
                QString::number(n) + QStringLiteral(" words highlighted · ") +
                    (massageAllowed ? QStringLiteral("Massage or Proofread") : QStringLiteral("Proofread")) +
                    QStringLiteral(" it")};
    if (n >= 1) return {"proofread", QStringLiteral("Proofread the highlight")};
    if (inCall)
        return {"meetings", QStringLiteral("On a call in ") +
                                (target && !target->name.isEmpty() ? target->name : QStringLiteral("your app")) +
                                QStringLiteral(" · record the meeting")};
    if (meeting) return {"meetings", QStringLiteral("A meeting is recording · stop it here")};
    if (target)
        return {"talk", QStringLiteral("Ready to write in ") +
                            (target->name.isEmpty() ? QStringLiteral("this app") : target->name)};
    return {"talk", QString()};
}

void ToolDispatch::openArsenal() {
    // The to-do notepad gives way first; when Parlune itself was in front, the application the notepad
    // was opened from comes back and the tray works on it.
    const TodoPadSeam::GiveWay gave = app_.seams().todoPad->giveWayToMenu();
    std::optional<RunningApp> front = Apps::shared().frontmost();
    if (gave.closed && gave.previous && isSelf(front)) {
        Apps::shared().activate(*gave.previous);
        front = gave.previous;
    }
    arsenalTarget_ = isSelf(front) ? std::nullopt : front;
    arsenalSel_.reset();
    if (arsenalTarget_ && LiveState::shared().typingAllowed()) arsenalSel_ = trimmed(Selection::axSelected());
    const int n = arsenalSel_ ? wordCount(*arsenalSel_) : 0;
    QStringList parts;
    if (arsenalTarget_ && !arsenalTarget_->name.isEmpty()) parts << arsenalTarget_->name;
    if (n > 0)
        parts << QString::number(n) + (n == 1 ? QStringLiteral(" word") : QStringLiteral(" words")) +
                     QStringLiteral(" highlighted");
    const QString context = parts.join(QStringLiteral(" · "));
    const QString keyName = app_.hotkey().key().name();
    Arsenal& tray = tray_.tray;
    tray.setKeyName(keyName);
    const bool meeting = app_.seams().meetings->isRecording();
    const bool inCall = front && isCall(*front) && !meeting;
    const bool massageOn = Pill::massageAllowed(arsenalTarget_ ? std::optional(arsenalTarget_->id) : std::nullopt);
    const Suggestion s = suggest(n, massageOn, inCall, meeting, arsenalTarget_);
    tray.setSuggested(s.tool);
    tray.setSuggestion(s.caption);
    tray.show(Arsenal::list(massageOn, app_.translateTo(), keyName, meeting), context);
    slog(context.isEmpty() ? QStringLiteral("tool tray opened") : QStringLiteral("tool tray opened · ") + context);
}

void ToolDispatch::toolKey(const QString& id) {
    slog(QStringLiteral("shortcut: ") + id);
    Arsenal& tray = tray_.tray;
    if (id == QLatin1String("pill")) {
        if (tray.showing())
            tray.hide();
        else
            openArsenal();
        return;
    }
    tray.hide();
    PillTools::used(id);
    const std::optional<RunningApp> front = Apps::shared().frontmost();
    arsenalTarget_ = isSelf(front) ? std::nullopt : front;
    arsenalSel_.reset();
    // The tools that read the box in front or type into it refuse a password field, as the talk key does.
    static const QStringList boxTools = {"talk", "proofread", "crux", "massage", "translate", "scratch", "list"};
    if (arsenalTarget_ && boxTools.contains(id) && LiveState::shared().typingAllowed() &&
        Paster::inPasswordField(*arsenalTarget_)) {
        slog(QStringLiteral("shortcut: ") + id + QStringLiteral(" refused · the box in ") +
             (arsenalTarget_->name.isEmpty() ? QStringLiteral("?") : arsenalTarget_->name) +
             QStringLiteral(" is a password field"));
        message(RunStart::passwordRefusal());
        return;
    }
    if (id == QLatin1String("massage") && arsenalTarget_ && !Pill::massageAllowed(arsenalTarget_->id)) {
        message(QStringLiteral("Massage is off · switch it on in Parlune's Home"));
        return;
    }
    arsenalPick(id);
}

void ToolDispatch::arsenalPick(const QString& id) {
    slog(QStringLiteral("tool tray: ") + id);
    Seams& seams = app_.seams();
    const bool idle = app_.run().state() == RunState::State::idle;
    if (id == QLatin1String("talk")) {
        if (!idle) return;
        app_.run().setDownAt(Clock::shared().now());
        app_.startRecording();
        if (app_.run().state() == RunState::State::recording) {
            app_.run().setLocked(true);
            app_.hud().show(
                QStringLiteral("Hands-free · tap ") + app_.hotkey().key().name() + QStringLiteral(" to finish"),
                StatusColors::orange());
        }
    } else if (id == QLatin1String("proofread")) {
        if (idle) seams.highlightTools->proofreadSelection();
    } else if (id == QLatin1String("crux")) {
        if (idle) seams.highlightTools->cruxSelection();
    } else if (id == QLatin1String("massage")) {
        if (!arsenalTarget_)
            message(QStringLiteral("Highlight some text in an app first"));
        else
            massage();
    } else if (id == QLatin1String("grab")) {
        seams.shots->grabText();
    } else if (id == QLatin1String("shot")) {
        seams.shots->screenshotRegion();
    } else if (id == QLatin1String("today")) {
        app_.openToday(true);
    } else if (id == QLatin1String("sign")) {
        ShotsNav::go(Pane::sign);
    } else if (id == QLatin1String("words")) {
        ShotsNav::go(Pane::words);
    } else if (id == QLatin1String("print") || id == QLatin1String("save")) {
        keystroke(id);
    } else if (id == QLatin1String("translate")) {
        translate();
    } else if (id == QLatin1String("meetings")) {
        meetings();
    } else if (id == QLatin1String("screenrec")) {
        if (seams.screenRec->isActive())
            seams.screenRec->stop();
        else
            seams.screenRec->showChooser();
    } else if (id == QLatin1String("scratch") || id == QLatin1String("list")) {
        using Kind = VoiceCommand::LastEdit::Kind;
        const auto kind = id == QLatin1String("scratch") ? Kind::scratch : Kind::list;
        app_.fixes().editLast(VoiceCommand::LastEdit::of(kind), arsenalTarget_, std::nullopt);
    } else if (id == QLatin1String("ask")) {
        ShotsNav::shared().setPane(Pane::meetings);
        app_.openMain();
    }
    // Any other id: the log line only.
}

void ToolDispatch::massage() {
    const std::optional<RunningApp> target = arsenalTarget_;
    if (arsenalSel_) {
        massageText(*arsenalSel_, target);
        return;
    }
    // From a shortcut: the highlight is read now, once the shortcut's keys are let go.
    QPointer<AppDelegate> app(&app_);
    app_.seams().highlightTools->grabSelection([this, app, target](HighlightToolsSeam::Grabbed grabbed) {
        if (!app || app->quitting()) return;
        const std::optional<QString> text = grabbed ? trimmed(grabbed->first) : std::nullopt;
        if (!text) {
            message(QStringLiteral("Highlight some text first"));
            return;
        }
        massageText(*text, target);
    });
}

void ToolDispatch::massageText(const QString& text, const std::optional<RunningApp>& target) {
    if (wordCount(text) < 8) {
        message(QStringLiteral("Highlight a sentence or more to massage"));
        return;
    }
    lastOffered = text;
    // As pasted long ago: the in-place fixer never deletes by keys text Parlune did not type.
    app_.fixes().offerTones(text, target, QDateTime::fromMSecsSinceEpoch(0, Qt::UTC), true,
                            QStringLiteral("Massage these words"));
}

void ToolDispatch::translate() {
    if (arsenalSel_) {
        openTranslate(TranslateRequest{*arsenalSel_, arsenalTarget_});
        return;
    }
    QPointer<AppDelegate> app(&app_);
    app_.seams().highlightTools->grabSelection([app](HighlightToolsSeam::Grabbed grabbed) {
        if (!app || app->quitting()) return;
        std::optional<TranslateRequest> request;
        if (grabbed)
            if (const std::optional<QString> text = trimmed(grabbed->first))
                request = TranslateRequest{*text, grabbed->second};
        openTranslate(request);
    });
}

void ToolDispatch::openTranslate(const std::optional<TranslateRequest>& request) {
    ShotsNav::shared().setTranslate(request);
    ShotsNav::go(Pane::translate);
}

void ToolDispatch::meetings() {
    MeetingsSeam& meeting = *app_.seams().meetings;
    if (meeting.isRecording()) {
        const std::optional<QUuid> stopped = meeting.active();
        meeting.stop();
        message(QStringLiteral("Meeting stopped · writing the notes"));
        showMeeting(stopped);
        return;
    }
    meeting.start(arsenalTarget_ ? arsenalTarget_->name : QString());
    // A start refused at once says why instead of announcing a recording that never begins.
    if (const std::optional<QString> refused = meeting.error()) {
        message(*refused);
        return;
    }
    message(QStringLiteral("Starting the meeting recording…"));
    awaitMeeting(0);
}

void ToolDispatch::awaitMeeting(int round) {
    MeetingsSeam& meeting = *app_.seams().meetings;
    if (round > 0) {
        if (const std::optional<QString> error = meeting.error()) {
            app_.hud().show(*error, StatusColors::orange());
            app_.hud().hide(6);
            return;
        }
        if (meeting.isRecording()) {
            message(QStringLiteral("Recording the meeting · both sides"));
            showMeeting(meeting.active());
            return;
        }
    }
    // About 3 s in all; after that nothing more is said.
    if (round >= meetingRounds) return;
    QPointer<AppDelegate> app(&app_);
    Clock::shared().after(0.1, [this, app, round] {
        if (app && !app->quitting()) awaitMeeting(round + 1);
    });
}

void ToolDispatch::showMeeting(const std::optional<QUuid>& id) {
    if (!id || !ShotsNav::follow()) return;
    ShotsNav::shared().setOpenMeeting(id);
    ShotsNav::shared().setPane(Pane::meetings);
    app_.openMain();
}

void ToolDispatch::keystroke(const QString& id) {
    const bool print = id == QLatin1String("print");
    if (!arsenalTarget_) {
        message(print ? QStringLiteral("Open what you want to print first")
                      : QStringLiteral("Open what you want to save first"));
        return;
    }
    const RunningApp target = *arsenalTarget_;
    Apps::shared().activate(target);
    // Ctrl+P or Ctrl+S once the target is in front again.
    Clock::shared().after(0.3, [target, print, id] {
        KeySender::shared().send(print ? Keys::P : Keys::S, KeyFlag::Control);
        slog(QStringLiteral("tool tray: ") + id + QStringLiteral(" sent to ") +
             (target.name.isEmpty() ? QStringLiteral("?") : target.name));
    });
}

void ToolDispatch::registerToolKeys() {
    ToolKeys::migrate();
    Arsenal& tray = tray_.tray;
    QPointer<Arsenal> weak(&tray);
    RightCommand& watcher = RightCommand::shared();
    watcher.trayLetter = [weak](quint16 code) { return weak && weak->pickLetter(code); };
    watcher.trayModifier = [weak](quint64 flag) {
        if (!weak || !weak->showing()) return false;
        if (flag == KeyFlag::Shift) {
            if (const auto hovered = weak->hovered())
                weak->pick(*hovered);
            else
                weak->step(1);
        } else if (flag == KeyFlag::Control) {
            weak->step(-1);
        } else if (flag == KeyFlag::Option) {
            weak->step(1);
        } else if (flag == KeyFlag::Command) {
            weak->hide();
        } else {
            return false;
        }
        return true;
    };
    // The shortcuts are registered again on every change of a switch or a shortcut: the state is logged
    // when it changes, not at each registration.
    const QString letters =
        QStringLiteral("input monitoring (letters): ") +
        (KeyWatch::shared().available() ? QStringLiteral("allowed") : QStringLiteral("not allowed"));
    if (letters != lettersLine_) slog(letters);
    lettersLine_ = letters;
    QPointer<AppDelegate> app(&app_);
    ToolKeys::registerAll([this, app](const QString& id) {
        if (!app) return;
        QMetaObject::invokeMethod(
            app.data(),
            [this, app, id] {
                if (app) toolKey(id);
            },
            Qt::QueuedConnection);
    });
}
