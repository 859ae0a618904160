#include "app/AppDelegate.h"

#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMainWindow>
#include <QMessageBox>
#include <QScreen>

#include "app/Delivery.h"
#include "app/DesktopSettings.h"
#include "app/FixBar.h"
#include "app/Fixes.h"
#include "app/HighlightTools.h"
#include "app/HighlightWatch.h"
#include "app/LoginItem.h"
#include "app/MeetingParts.h"
#include "app/Menus.h"
#include "app/Permissions.h"
#include "app/PillParts.h"
#include "app/Relaunch.h"
#include "app/RunFinish.h"
#include "app/RunStart.h"
#include "app/ScreenRecLink.h"
#include "app/ScreenWords.h"
#include "app/ShotParts.h"
#include "app/Sounds.h"
#include "app/StatusColors.h"
#include "app/TodoParts.h"
#include "app/ToolDispatch.h"
#include "app/WordBubbleSlot.h"
#include "app/ui/AppWindows.h"
#include "app/ui/StatusItem.h"
#include "app/writeup/OnMainThread.h"
#include "core/AppNotices.h"
#include "core/CaptureStore.h"
#include "core/LiveState.h"
#include "core/Log.h"
#include "core/Settings.h"
#include "core/Workers.h"
#include "nav/ShotsNav.h"
#include "desktop/Updater.h"
#include "input/Hotkey.h"
#include "input/Recorder.h"
#include "input/Transcriber.h"
#include "input/ui/HUD.h"
#include "look/Theme.h"
#include "meetings/AudioRetention.h"
#include "model/BuiltInEngine.h"
#include "model/LocalModel.h"
#include "pill/Pill.h"
#include "platform/Accessibility.h"
#include "platform/SpeechRecognizer.h"
#include "linux/speech/WhisperServer.h"
#include "screenrec/ScreenRecorder.h"
#include "settings/ui/SettingsPane.h"
#include "texttools/ui/CruxPanel.h"
#include "todos/TodoStore.h"
#include "vocabulary/ui/VocabularyPane.h"
#include "window/ui/YourWordsPane.h"

namespace {
constexpr double sweepEvery = 21600;          // the audio sweep: every 6 hours
constexpr double engineCheckEvery = 60;       // which local engine answers
constexpr double accessibilityTimeout = 0.5;  // any one read of another program
bool pillOn() { return Pill::on(QString::fromLatin1(Pill::Key::alwaysShow)); }
}  // namespace

AppDelegate::AppDelegate(MicrophoneAccess& microphone, TypingAccess& typing, std::unique_ptr<AppWindows> windows)
    : microphone_(microphone),
      typing_(typing),
      windows_(std::move(windows)),
      hotkey_(std::make_unique<Hotkey>()),
      recorder_(std::make_unique<Recorder>()),
      hud_(std::make_unique<HUD>()),
      dockPillOn_(pillOn()),
      sounds_(std::make_unique<Sounds>()),
      run_(std::make_unique<RunState>(static_cast<RunState::Hooks&>(*this), LiveState::shared())),
      start_(std::make_unique<RunStart>(*this)),
      finish_(std::make_unique<RunFinish>(*this)),
      delivery_(std::make_unique<Delivery>(*this)),
      permissions_(
          std::make_unique<Permissions>(microphone_, typing_, LiveState::shared(), [this] { hotkey_->install(); })),
      menus_(std::make_unique<Menus>(*this)),
      languages_(StatusMenu::languages()) {
    if (!windows_) windows_ = std::make_unique<DesktopWindows>();
    seams_.fixer = std::make_unique<FixBar>();
    seams_.bubble = std::make_unique<WordBubbleSlot>();
    YourWordsPane::setGrowPage([](QWidget* parent) -> QWidget* { return new VocabularyPane(true, parent); });
    seams_.meetings =
        std::make_unique<CallMeetings>([this](const QString& name) { sound(name); },
                                       [this] { return seams_.screenRec && seams_.screenRec->isActive(); });
    // A meeting records what the computer plays, which would carry our own sounds too.
    sounds_->setMutedWhile([this] { return seams_.meetings->isRecording(); });
    seams_.inPlaceFix = std::make_unique<InPlaceWatch>();
    seams_.todoPad = std::make_unique<Notepad>(*this);
    fixes_ = std::make_unique<Fixes>(*this);
    seams_.screenRec = std::make_unique<ScreenRecLink>([this](const QString& name) { sound(name); });
    fixes_->attach(delivery_->steps());
    // A typed dictation closes its screen-word cycle: the score and the words the user took from the screen.
    delivery_->steps().onScreenWords = [this](const MirrorScan& scan, const QString& typed) {
        if (!quitting_) start_->screenWords().delivered(scan, typed);
    };
    const PillParts::Installed pill = PillParts::install(seams_.arsenal, seams_.dockPill, seams_.tour, seams_.toolKeys);
    ShotParts::install(seams_.shots, seams_.toolKeys, [this](const QString& name) { sound(name); });
    tray_ = pill.arsenal;
    // The Settings page's "Open at login" works the autostart entry, as the tray menu's item does.
    SettingsPane::installLoginItem({&LoginItem::enabled, [](bool on) {
                                        return on ? LoginItem::enable(QCoreApplication::applicationFilePath())
                                                  : LoginItem::disable();
                                    }});
    pill_ = pill.pill;
    tools_ = std::make_unique<ToolDispatch>(*this, *tray_);
    cruxPanel_ = std::make_unique<CruxPanel>();
    auto highlightTools = std::make_unique<HighlightTools>(*this, *cruxPanel_, ToolPasses::real(this));
    highlightTools_ = highlightTools.get();
    seams_.highlightTools = std::move(highlightTools);
    // A spoken Proofread or Crux request of a dictation that has ended.
    delivery_->steps().onCrux = [this](const QString& selection, const std::optional<RunningApp>& app) {
        if (!quitting_) highlightTools_->crux(selection, app);
    };
    delivery_->steps().onProofread = [this](const QString& selection, const std::optional<RunningApp>& app,
                                            const QString& spoken) {
        if (!quitting_) highlightTools_->proofread(selection, app, spoken);
    };
    highlights_ = std::make_unique<HighlightWatch>(
        HighlightWatch::Parts{[this] { return run_->state() == RunState::State::idle; }, pill_->pill, *seams_.fixer,
                              *fixes_, tools_->lastOffered});
    windows_->askMic = [this] {
        if (!quitting_) askMic();
    };
    windows_->askAX = [this] {
        if (!quitting_) openAXSettings();
    };
    finish_->setWriteUp([this](WriteUpInputs inputs, JobTask task) { delivery_->writeUp(std::move(inputs), task); });
    // Whatever pasted (a dictation, a tool, the word fixer), the user hears of a clipboard it could not
    // put back; not over a run that has started since, when the log keeps it.
    connect(&AppNotices::shared(), &AppNotices::parluneClipboardNotKept, this, [this] {
        if (quitting_ || run_->state() != RunState::State::idle) return;
        hud_->show(QStringLiteral("Couldn't keep your clipboard · it holds the pasted text now"),
                   StatusColors::orange());
        hud_->hide(5);
    });
}

AppDelegate::~AppDelegate() {
    quitting_ = true;
    for (Timer& timer : timers_) timer.cancel();
    run_->stopAll();
    recorder_->stop();  // its thread reports to the panels destroyed below
    start_->dropRun();
    Arsenal::setRecorderActive(nullptr);
    delete window_.data();
}

// Repeating work that stops once quitting began.
void AppDelegate::every(double seconds, std::function<void()> tick) {
    QPointer<AppDelegate> self(this);
    timers_.push_back(Clock::shared().every(seconds, [self, tick = std::move(tick)] {
        if (self && !self->quitting_) tick();
    }));
}

void AppDelegate::background(std::function<void()> work) { Workers::start(std::move(work)); }

void AppDelegate::applicationDidFinishLaunching() {
    if (launched_) return;
    launched_ = true;
    // Every accessibility question is bounded from the first one on, and the accessibility thread has
    // its connection before the first dictation asks anything.
    Accessibility::shared().setTimeout(accessibilityTimeout);
    Accessibility::shared().post([] { Accessibility::shared().trusted(); });
    windows_->startFeedback();
    seams_.inPlaceFix->startWatching();
    highlights_->watchHighlights();
    Arsenal::setRecorderActive([this] { return seams_.screenRec->isActive(); });
    status_ = std::make_unique<StatusItem>();
    status_->fill = [this](QMenu& menu) { menus_->menuNeedsUpdate(menu); };
    setIcon(QStringLiteral("waveform"), std::nullopt);

    refuseFnKey();
    const TalkKey key = TalkKey::stored();
    if (!(key == hotkey_->key())) hotkey_->setKey(key);
    installCallbacks();
    hotkey_->install();

    // A speech server an earlier run left behind goes before this run can start its own.
    WhisperServer::cleanUpStale();
    // Microphone and typing access are asked by the menu items and the setup pages; at launch their
    // state is only read.
    observe();
    refreshPermissions();
    seams_.meetings->watchForCalls();
    seams_.meetings->keepQuestionIndex();
    BuiltInEngine::cleanUpStale();
    background([] { LocalModel::check(); });
    AudioRetention::sweep();
    every(sweepEvery, [] { AudioRetention::sweep(); });
    Updater::shared().startIfConfigured();

    seams_.arsenal->onPick = [this](const QString& id) {
        QMetaObject::invokeMethod(
            this, [this, id] { arsenalPick(id); }, Qt::QueuedConnection);
    };
    if (Settings::shared().boolean(QStringLiteral("todoPadOpen"), false))
        QMetaObject::invokeMethod(
            this, [this] { openToday(false); }, Qt::QueuedConnection);
    registerToolKeys();
    seams_.dockPill->onClick = [this] {
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (seams_.arsenal->showing())
                    seams_.arsenal->hide();
                else
                    openArsenal();
            },
            Qt::QueuedConnection);
    };
    seams_.dockPill->start();
    seams_.arsenal->onOpenChange = [this](bool open) {
        if (!pillOn() || !seams_.dockPill->hasPanel()) return;
        if (open) {
            seams_.dockPill->orderOut();
        } else {
            seams_.dockPill->place();
            seams_.dockPill->raise();
        }
    };
    seams_.tour->open = [this] { openArsenal(); };

    connect(&Settings::shared(), &Settings::changed, this, [this] {
        if (quitting_) return;
        const bool on = pillOn();
        if (on == dockPillOn_) return;
        dockPillOn_ = on;
        seams_.dockPill->start();
    });
    connect(&AppNotices::shared(), &AppNotices::parluneToolKeysChanged, this, [this] {
        if (!quitting_) registerToolKeys();
    });
    connect(&ShotsNav::shared(), &ShotsNav::parluneOpenMain, this, [this] {
        if (!quitting_) openMain();
    });

    every(engineCheckEvery, [this] { background([] { LocalModel::check(); }); });
    every(Permissions::interval, [this] { refreshPermissions(); });
    every(ScreenWords::frontCheckEvery, [this] {
        if (run_->state() == RunState::State::idle) start_->screenWords().checkFront();
    });

    const QString launchLine =
        QStringLiteral("launch: mic=%1 typing=%2 key=%3 speech=")
            .arg(permissions_->micStatus())
            .arg(permissions_->typingAllowed() ? QStringLiteral("true") : QStringLiteral("false"))
            .arg(hotkey_->heard() ? hotkey_->key().name() : QStringLiteral("off"));
    background([launchLine] {
        QString error;
        if (!Transcriber::prepare(error)) slog(QStringLiteral("speech: not prepared: ") + error);
        // Named once it is ready: a recogniser that could not start is not the one serving dictations.
        slog(launchLine + SpeechService::shared().recognizerName());
    });

    openMain();
    if (!Settings::shared().boolean(QStringLiteral("setupDone"), false)) showSetup();

    // What the tray menu shows changes with these; a menu shown over D-Bus may not be rebuilt as it opens.
    connect(&LiveState::shared(), &LiveState::changed, status_.get(), &StatusItem::rebuild);
    connect(&Settings::shared(), &Settings::changed, status_.get(), &StatusItem::rebuild);
    connect(&CaptureStore::shared(), &CaptureStore::changed, status_.get(), &StatusItem::rebuild);
    status_->rebuild();
}

void AppDelegate::installCallbacks() {
    hotkey_->onDown = [this] { keyDown(); };
    hotkey_->onUp = [this] { keyUp(); };
    hotkey_->onOtherKey = [this](quint16 code) { otherKey(code); };
    HUD* hud = hud_.get();
    recorder_->onLevel = [hud](float level) { hud->level(level); };
    recorder_->onRMS = [hud](float rms) { hud->mic().push(rms); };
}

void AppDelegate::observe() {
    AppNotices& notices = AppNotices::shared();
    connect(&notices, &AppNotices::parlunePillPreview, this, [this] {
        if (quitting_) return;
        hud_->show(QStringLiteral("Messages stay like this"), Theme::ringNS());
        hud_->hide(3);
    });
    connect(&notices, &AppNotices::parluneTalkButton, this, [this] {
        if (!quitting_) talkButton();
    });
    connect(&notices, &AppNotices::parluneAskMic, this, [this] {
        if (!quitting_) askMic();
    });
    connect(&notices, &AppNotices::parluneAskAX, this, [this] {
        if (!quitting_) openAXSettings();
    });
    connect(&notices, &AppNotices::parluneRestart, this, [this] {
        if (!quitting_) restart();
    });
    connect(&Settings::shared(), &Settings::changed, this, [this] {
        if (!quitting_) talkKeySettingChanged();
    });
}

void AppDelegate::talkKeySettingChanged() {
    if (refuseFnKey()) return;  // the default key stored in its place is the next change
    const TalkKey key = TalkKey::stored();
    if (key == hotkey_->key()) return;
    hotkey_->setKey(key);
    slog(QStringLiteral("talk key -> ") + key.name());
}

bool AppDelegate::refuseFnKey() {
    Settings& settings = Settings::shared();
    if (settings.string(QStringLiteral("hotkey")) != QLatin1String("fn")) return false;
    // Fn sends no key event here: a talk key on it would silently never fire.
    const QString fallback = TalkKey().name();
    slog(QStringLiteral("talk key: Fn sends no key event on this system; using ") + fallback);
    hud_->show(QStringLiteral("Fn can't be heard on this computer · hold ") + fallback + QStringLiteral(" to talk"),
               StatusColors::orange());
    hud_->hide(6);
    settings.remove(QStringLiteral("hotkey"));
    return true;
}

void AppDelegate::refreshPermissions() {
    if (!quitting_) permissions_->refresh();
}

void AppDelegate::askMic() {
    // Linux asks no permission for the microphone: the sound settings are where one is chosen.
    DesktopSettings::openSound();
}

void AppDelegate::openAXSettings() {
    QMessageBox box;
    box.setWindowTitle(QStringLiteral("Parlune"));
    box.setText(QStringLiteral("Allow Accessibility (to type into apps)"));
    box.setInformativeText(
        QStringLiteral("Parlune reads the text box in front and types into it through the desktop's accessibility "
                       "service. Switch it on now? You can also switch it on in your desktop's Settings, under "
                       "Accessibility."));
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::Cancel);
    box.setDefaultButton(QMessageBox::Yes);
    if (box.exec() == QMessageBox::Yes) {
        DesktopSettings::enableAccessibility();
        refreshPermissions();
    }
}

void AppDelegate::restart() {
    Relaunch::schedule(QCoreApplication::applicationFilePath());
    QCoreApplication::quit();
}

void AppDelegate::openMain() {
    if (!window_) {
        QWidget* window = windows_->makeMain();
        window->setAttribute(Qt::WA_DeleteOnClose, false);  // kept, only hidden when closed
        if (auto* main = qobject_cast<QMainWindow*>(window)) main->setMenuBar(Menus::makeMainMenu(main));
        window_ = window;
    }
    ShotsNav::bringForward(window_);
}

void AppDelegate::showSetup() { windows_->showSetup(); }

QWidget* AppDelegate::setupWindow() const { return windows_->setupWindow(); }

void AppDelegate::applicationShouldHandleReopen() {
    if (!quitting_) openMain();
}

void AppDelegate::applicationWillTerminate() {
    if (quitting_) return;
    quitting_ = true;
    for (Timer& timer : timers_) timer.cancel();
    run_->stopAll();
    // The microphone's thread stops before the panels its level reports reach go away; the recording
    // stays on disk for the next launch.
    recorder_->stop();
    OnMainThread::stop();  // a write-up still running types nothing any more
    // No change of the last 0.4 s may be lost: the archive is on disk before the process ends.
    CaptureStore::shared().flush();
    TodoStore::flushShared();
    seams_.meetings->quit();
    // A screen recording is finished by the workers the quit waits for: its grabbing thread must not run
    // on into the process's end.
    ScreenRecorder::shared().stop();
    BuiltInEngine::shared().stop();  // no engine outlives the program
    WhisperServer::shared().stop();  // nor speech server
}

std::optional<QString> AppDelegate::translateTo() const {
    const QString value = Settings::shared().string(QStringLiteral("translateTo"));
    if (value.isEmpty()) return std::nullopt;
    return value;
}

void AppDelegate::keyDown() { run_->keyDown(); }
void AppDelegate::keyUp() { run_->keyUp(); }
void AppDelegate::otherKey(quint16 keyCode) { run_->otherKey(keyCode); }
void AppDelegate::talkButton() { run_->talkButton(); }

void AppDelegate::runCommand(const QString& command) {
    if (quitting_) return;
    slog(QStringLiteral("command: ") + command);
    if (command == QLatin1String("talk"))
        run_->talkButton(true);
    else
        tools_->toolKey(command);
}
void AppDelegate::dropPending() { run_->dropPending(); }
void AppDelegate::cancel() { run_->cancel(); }
void AppDelegate::done(std::optional<int> job) { run_->done(job); }

void AppDelegate::setIcon(const QString& name, const std::optional<QColor>& tint) {
    if (status_) status_->setIcon(name, tint);
}

void AppDelegate::sound(const QString& name) {
    // A recording of the computer's sound must not carry the program's own.
    if (ScreenRecorder::shared().recordingSound()) return;
    sounds_->play(name);
}

void AppDelegate::startRecording() {
    if (!quitting_) start_->startRecording();
}

void AppDelegate::finish() { finish_->finish(); }

void AppDelegate::openArsenal() {
    if (!quitting_) tools_->openArsenal();
}

void AppDelegate::arsenalPick(const QString& toolId) {
    if (!quitting_) tools_->arsenalPick(toolId);
}

void AppDelegate::toolKey(const QString& toolId) {
    if (!quitting_) tools_->toolKey(toolId);
}

void AppDelegate::registerToolKeys() { tools_->registerToolKeys(); }

void AppDelegate::openToday(bool activate) { seams_.todoPad->openToday(activate); }

bool AppDelegate::arsenalOpen() { return seams_.arsenal->showing(); }
void AppDelegate::hideArsenal() { seams_.arsenal->hide(); }
bool AppDelegate::liveHeard() { return start_->liveHeard(); }
bool AppDelegate::hotkeyIsDown() { return hotkey_->isDown(); }

std::optional<QString> AppDelegate::stopRun() {
    start_->dropRun();
    return recorder_->stop();
}

void AppDelegate::show(const QString& text, const QColor& color) { hud_->show(text, color); }
void AppDelegate::hide(double after) { hud_->hide(after); }
