#include "app/Menus.h"

#include <QApplication>
#include <QDesktopServices>
#include <QMenu>
#include <QUrl>

#include "app/AppDelegate.h"
#include "app/DesktopSettings.h"
#include "app/LoginItem.h"
#include "app/StatusColors.h"
#include "app/ui/Dialogs.h"
#include "app/ui/MainMenu.h"
#include "core/CaptureStore.h"
#include "core/Clock.h"
#include "core/LiveState.h"
#include "core/Log.h"
#include "core/Paths.h"
#include "core/RichCopy.h"
#include "core/Settings.h"
#include "core/WordStore.h"
#include "nav/ShotsNav.h"
#include "desktop/Updater.h"
#include "input/Hotkey.h"
#include "input/ui/HUD.h"

Menus::Menus(AppDelegate& app) : app_(app) {}

StatusMenu::Model Menus::model() const {
    StatusMenu::Model m;
    const TalkKey& key = app_.hotkey().key();
    m.talkKeyRaw = key.raw();
    m.talkKeyName = key.name();
    const ToolKeysSeam* keys = app_.seams().toolKeys.get();
    m.shortcut = [keys](const QString& tool) { return keys->label(tool); };
    m.screenRecording = app_.seams().screenRec->isActive();
    m.micAllowed = LiveState::shared().micAllowed();
    m.typingAllowed = LiveState::shared().typingAllowed();
    m.captures = CaptureStore::shared().captures().mid(0, 6);
    m.autoMode = Settings::shared().string(QStringLiteral("autoMode"), QStringLiteral("groom"));
    m.translateTo = app_.translateTo().value_or(QString());
    m.languages = app_.languages();
    m.updatesConfigured = Updater::shared().isConfigured();
    m.wordCount = int(WordStore::shared().words().size());
    m.openAtLogin = LoginItem::enabled();
    return m;
}

StatusMenu::Actions Menus::actions() {
    StatusMenu::Actions a;
    AppDelegate* app = &app_;
    a.openMain = [app] { app->openMain(); };
    a.openHistory = [app] { app->openMain(); };
    a.openArsenal = [this] { openArsenalMenu(); };
    a.grabText = [this] { grabTextMenu(); };
    a.screenshot = [this] { screenshotMenu(); };
    a.screenRec = [this] { screenRecMenu(); };
    a.pillTour = [this] { pillTourMenu(); };
    a.openShots = [this] { openShots(); };
    a.openSign = [this] { openSign(); };
    a.openMicSettings = [this] { openMicSettings(); };
    a.openAXSettings = [app] { app->openAXSettings(); };
    a.fixLast = [this] { fixLast(); };
    a.checkUpdates = [this] { checkUpdates(); };
    a.teachWord = [this] { teachWord(); };
    a.openWords = [this] { openWords(); };
    a.toggleLogin = [this] { toggleLogin(); };
    a.quit = [] { QApplication::quit(); };
    a.copyCapture = [this](const QString& text) { copyCapture(text); };
    a.setMode = [this](const QString& mode) { setMode(mode); };
    a.setTranslate = [this](const QString& language) { setTranslate(language); };
    a.setHotkey = [this](const QString& raw) { setHotkey(raw); };
    return a;
}

void Menus::menuNeedsUpdate(QMenu& menu) { StatusMenu::fill(menu, model(), actions()); }

QMenuBar* Menus::makeMainMenu(QWidget* parent) { return MainMenu::make(parent); }

void Menus::copyCapture(const QString& text) { RichCopy::copy(text); }

void Menus::setMode(const QString& mode) {
    if (!mode.isEmpty()) Settings::shared().set(QStringLiteral("autoMode"), mode);
}

void Menus::setTranslate(const QString& language) { Settings::shared().set(QStringLiteral("translateTo"), language); }

void Menus::setHotkey(const QString& raw) {
    // The watcher takes the key first, so the settings observer then finds it unchanged.
    const TalkKey key = TalkKey::fromSetting(raw);
    if (!(key == app_.hotkey().key())) app_.hotkey().setKey(key);
    Settings::shared().set(QStringLiteral("hotkey"), raw);
}

void Menus::openMicSettings() { DesktopSettings::openSound(); }

void Menus::openShots() { ShotsNav::go(Pane::shots); }

void Menus::openSign() {
    app_.seams().signing->opened();
    ShotsNav::go(Pane::sign);
}

void Menus::openWords() { QDesktopServices::openUrl(QUrl::fromLocalFile(Paths::words())); }

void Menus::toggleLogin() {
    // A failure shows as the unchanged check mark the next time the menu opens.
    if (LoginItem::enabled())
        LoginItem::disable();
    else
        LoginItem::enable(QCoreApplication::applicationFilePath());
}

void Menus::checkUpdates() { Updater::shared().checkNow(); }

// The screen is read only once the menu has closed.
void Menus::grabTextMenu() {
    ShotTakerSeam* shots = app_.seams().shots.get();
    Clock::shared().after(0.25, [shots] { shots->grabText(); });
}

void Menus::screenshotMenu() {
    ShotTakerSeam* shots = app_.seams().shots.get();
    Clock::shared().after(0.25, [shots] { shots->screenshotRegion(); });
}

void Menus::screenRecMenu() {
    ScreenRecorderSeam* rec = app_.seams().screenRec.get();
    Clock::shared().after(0.2, [rec] {
        if (rec->isActive())
            rec->stop();
        else
            rec->showChooser();
    });
}

void Menus::openArsenalMenu() {
    QMetaObject::invokeMethod(
        &app_, [app = &app_] { app->openArsenal(); }, Qt::QueuedConnection);
}

void Menus::pillTourMenu() {
    PillTourSeam* tour = app_.seams().tour.get();
    QMetaObject::invokeMethod(
        &app_, [tour] { tour->start(); }, Qt::QueuedConnection);
}

void Menus::fixLast() {
    const QList<Capture>& captures = CaptureStore::shared().captures();
    if (captures.isEmpty()) {
        slog(QStringLiteral("fix the last one: nothing to fix yet"));
        app_.hud().show(QStringLiteral("Nothing to fix yet"), StatusColors::grey());
        app_.hud().hide(1.6);
        return;
    }
    const QString text = captures.first().text;
    const std::optional<QString> fixed = Dialogs::fixCapture(text);
    if (!fixed) return;
    RichCopy::copy(*fixed);
    const std::optional<LearnedFix> learned = WordStore::shared().learn(text, *fixed);
    app_.hud().show(learned ? QStringLiteral("Learned: \"%1\" \u2192 %2").arg(learned->heardAs, learned->word)
                            : QStringLiteral("Fixed text copied"),
                    StatusColors::grey());
    app_.hud().hide(1.6);
}

void Menus::teachWord() {
    const std::optional<Dialogs::Taught> taught = Dialogs::teachWord();
    if (!taught) return;
    WordStore::shared().teach(taught->word, taught->heardAs);
}
