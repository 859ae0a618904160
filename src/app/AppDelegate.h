#pragma once
// The application controller: the one owner of the dictation machinery. It builds every long-lived
// part, wires them together at launch, keeps the permission flags current, opens the main and setup
// windows, and tidies up at quit. Each concern is a class of its own that it holds and forwards to:
// the run state (RunState), the start and finish of a run (RunStart, RunFinish), delivery (Delivery),
// the permission refresh (Permissions) and the menus (Menus). Subsystems not linked in yet are reached
// through Seams. Event loop only.
#include <QColor>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

#include "app/RunState.h"
#include "app/seams/Seams.h"
#include "app/ui/AppWindows.h"
#include "core/Clock.h"
class Delivery;
class Fixes;
class HUD;
class HighlightWatch;
class HighlightTools;
class CruxPanel;
class ToolDispatch;
class TrayArsenal;
class TrayDockPill;
class Hotkey;
class LiveState;
class Menus;
class MicrophoneAccess;
class Permissions;
class Recorder;
class RunFinish;
class RunStart;
class Sounds;
class StatusItem;
class TypingAccess;
class QMenu;
#include <QWidget>

class AppDelegate : public QObject, private RunState::Hooks {
    Q_OBJECT
public:
    // The two permission probes are not owned; `windows` builds the main and setup windows (the
    // desktop's own when null).
    AppDelegate(MicrophoneAccess& microphone, TypingAccess& typing, std::unique_ptr<AppWindows> windows = nullptr);
    ~AppDelegate() override;

    // Start-up, reopen and quit.
    void applicationDidFinishLaunching();
    void applicationShouldHandleReopen();
    void applicationWillTerminate();
    bool quitting() const { return quitting_; }

    void refreshPermissions();
    void askMic();
    void openAXSettings();
    void restart();
    void openMain();
    void showSetup();
    // The setting `translateTo`; none when absent or empty.
    std::optional<QString> translateTo() const;
    // The talk-key setting changed: a new key re-arms the watcher and is logged.
    void talkKeySettingChanged();
    // A stored Fn talk key is refused: the default takes its place and the user is told. True when it was.
    bool refuseFnKey();

    // The run state's operations.
    void keyDown();
    void keyUp();
    void otherKey(quint16 keyCode);
    void talkButton();
    // A command from the command line (`parlune --talk`, `parlune --tool NAME`), here or from a later
    // launch: "talk" starts or finishes a hands-free dictation, a tool id opens the tool.
    void runCommand(const QString& command);
    void dropPending();
    void cancel();
    void done(std::optional<int> job);
    void setIcon(const QString& name, const std::optional<QColor>& tint) override;
    void sound(const QString& name) override;

    // A run's start, finish and delivery.
    void startRecording() override;
    void finish() override;

    // The tool tray and tools (their own controller parts come later).
    void openArsenal() override;
    void arsenalPick(const QString& toolId);
    void registerToolKeys();
    void toolKey(const QString& toolId);
    ToolDispatch& tools() { return *tools_; }
    HighlightTools& highlightTools() { return *highlightTools_; }
    CruxPanel& cruxPanel() { return *cruxPanel_; }
    void openToday(bool activate);

    // The parts.
    Hotkey& hotkey() { return *hotkey_; }
    Recorder& recorder() { return *recorder_; }
    HUD& hud() { return *hud_; }
    RunState& run() { return *run_; }
    RunStart& start() { return *start_; }
    RunFinish& finisher() { return *finish_; }
    Delivery& delivery() { return *delivery_; }
    Fixes& fixes() { return *fixes_; }
    Menus& menus() { return *menus_; }
    Seams& seams() { return seams_; }
    Permissions& permissions() { return *permissions_; }
    StatusItem* status() const { return status_.get(); }
    QWidget* window() const { return window_; }
    QWidget* setupWindow() const;
    const QStringList& languages() const { return languages_; }

private:
    // RunState::Hooks
    bool arsenalOpen() override;
    void hideArsenal() override;
    bool liveHeard() override;
    bool hotkeyIsDown() override;
    std::optional<QString> stopRun() override;
    void show(const QString& text, const QColor& color) override;
    void hide(double after) override;

    void every(double seconds, std::function<void()> tick);
    void background(std::function<void()> work);
    void installCallbacks();
    void observe();

    MicrophoneAccess& microphone_;
    TypingAccess& typing_;
    std::unique_ptr<AppWindows> windows_;
    Seams seams_;
    QPointer<QWidget> window_;
    std::unique_ptr<StatusItem> status_;
    std::unique_ptr<Hotkey> hotkey_;
    std::unique_ptr<Recorder> recorder_;
    std::unique_ptr<HUD> hud_;
    bool dockPillOn_ = true;
    std::unique_ptr<Sounds> sounds_;
    std::unique_ptr<RunState> run_;
    std::unique_ptr<RunStart> start_;
    std::unique_ptr<RunFinish> finish_;
    std::unique_ptr<Delivery> delivery_;
    std::unique_ptr<Fixes> fixes_;
    std::unique_ptr<Permissions> permissions_;
    std::unique_ptr<Menus> menus_;
    TrayArsenal* tray_ = nullptr;
    TrayDockPill* pill_ = nullptr;
    std::unique_ptr<ToolDispatch> tools_;
    std::unique_ptr<HighlightWatch> highlights_;
    std::unique_ptr<CruxPanel> cruxPanel_;
    HighlightTools* highlightTools_ = nullptr;  // the real highlight tools in seams_
    QStringList languages_;
    std::vector<Timer> timers_;
    bool launched_ = false;
    bool quitting_ = false;
};
