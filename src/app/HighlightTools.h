#pragma once
// Proofread and Crux on text highlighted in any application: reading the highlight of the application
// in front, the proofread that puts its correction in place and then offers other tones, and the crux
// shown in the floating Crux panel (or on the main window's tools page when finished tools open it).
// Reached from the tray, a tool shortcut, or a spoken request. Event loop only.
#include <QDateTime>
#include <QString>
#include <functional>
#include <optional>
#include <utility>

#include "app/seams/HighlightToolsSeam.h"
#include "platform/Apps.h"
#include "texttools/ToolPasses.h"

class AppDelegate;
class CruxPanel;

class HighlightTools final : public HighlightToolsSeam {
public:
    // `passes`: the model passes (the real ones unless a test gives its own).
    HighlightTools(AppDelegate& app, CruxPanel& panel, ToolPasses passes);

    // The highlighted text and the application in front, or none; waits for held modifiers first.
    void grabSelection(std::function<void(Grabbed)> done) override;
    // From the tray or a shortcut; nothing while a dictation is recording or being written up.
    void proofreadSelection() override;
    void cruxSelection() override;
    // `spoken`: the words of a spoken request, or none.
    void proofread(const QString& text, const std::optional<RunningApp>& app, const std::optional<QString>& spoken);
    void crux(const QString& text, const std::optional<RunningApp>& app);

    // The status line of a finished proofread: "Proofread: all clear", "Proofread: 1 fix", "… 3 fixes".
    static QString doneMessage(int fixes);

    static constexpr double keyWait = 0.025;
    static constexpr int keyRounds = 40;
    static constexpr double offerAfter = 0.25;

private:
    // A tray or shortcut request: the log line named by `key`, the highlight read, then `run` with it.
    void fromTray(const QString& key, std::function<void(const QString&, const std::optional<RunningApp>&)> run);
    void waitForKeys(int round, std::function<void()> then);
    // Other tones for the text now in place, a moment after the proofread's message.
    void offer(const QString& text, const std::optional<RunningApp>& app, const QDateTime& at);
    void message(const QString& text);

    AppDelegate& app_;
    CruxPanel& panel_;
    ToolPasses passes_;
};
