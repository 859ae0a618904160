#pragma once
// The tray menu's contents and the small actions behind its items, and the main window's menu bar.
// The tray menu is rebuilt from the state of the moment each time it opens. Event loop only.
#include <QString>

#include "app/ui/StatusMenu.h"

class AppDelegate;
class QMenu;
class QMenuBar;
class QWidget;

class Menus {
public:
    explicit Menus(AppDelegate& app);

    // The tray menu's delegate call: empties the menu and fills it.
    void menuNeedsUpdate(QMenu& menu);
    StatusMenu::Model model() const;
    StatusMenu::Actions actions();
    static QMenuBar* makeMainMenu(QWidget* parent = nullptr);

    void copyCapture(const QString& text);
    void setMode(const QString& mode);
    void setTranslate(const QString& language);
    void setHotkey(const QString& raw);
    void openMicSettings();
    void openShots();
    void openSign();
    void openWords();
    void toggleLogin();
    void checkUpdates();
    void grabTextMenu();
    void screenshotMenu();
    void screenRecMenu();
    void openArsenalMenu();
    void pillTourMenu();
    void fixLast();
    void teachWord();

private:
    AppDelegate& app_;
};
