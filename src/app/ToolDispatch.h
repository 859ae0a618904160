#pragma once
// The controller's side of the tool tray: opening it for the situation in front (the application, its
// highlight, the tool to suggest), carrying out every tool picked in it or fired by a shortcut, and
// registering the shortcuts and the tray's keys. Tools whose subsystem is not built yet go to its
// interface in Seams. Event loop only.
#include <QDateTime>
#include <QString>
#include <QUuid>
#include <optional>

#include "nav/TranslateRequest.h"
#include "platform/Apps.h"

class AppDelegate;
class TrayArsenal;

class ToolDispatch {
public:
    ToolDispatch(AppDelegate& app, TrayArsenal& tray);

    void openArsenal();
    void arsenalPick(const QString& id);
    void toolKey(const QString& id);
    void registerToolKeys();

    // Non-empty runs between whitespace characters.
    static int wordCount(const QString& text);
    // The tool and the caption suggested for n highlighted words.
    struct Suggestion {
        QString tool;
        QString caption;
    };
    static Suggestion suggest(int words, bool massageAllowed, bool inCall, bool meeting,
                              const std::optional<RunningApp>& target);

    // The highlight last offered for Massage (shared with the highlight watch).
    QString lastOffered;

private:
    bool isSelf(const std::optional<RunningApp>& app) const;
    void message(const QString& text, double hideAfter = 1.6);
    void massage();
    void massageText(const QString& text, const std::optional<RunningApp>& target);
    void translate();
    static void openTranslate(const std::optional<TranslateRequest>& request);
    void meetings();
    // Round `round` of the wait for a meeting's recording to begin (or fail) after its start.
    void awaitMeeting(int round);
    static constexpr int meetingRounds = 30;
    // Opens the main window on this meeting's page, when finished tools may open it.
    void showMeeting(const std::optional<QUuid>& id);
    void keystroke(const QString& id);

    AppDelegate& app_;
    TrayArsenal& tray_;
    std::optional<RunningApp> arsenalTarget_;
    QString lettersLine_;  // the last state of the letter watch logged
    std::optional<QString> arsenalSel_;
};
