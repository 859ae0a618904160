#pragma once
// The tray menu, built afresh from the state of the moment each time it opens (and whenever what it
// shows changes, since a menu shown over D-Bus is not always rebuilt at the moment it opens). The
// actions are the controller's; the menu only lays them out.
#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

#include "core/Capture.h"

class QMenu;

namespace StatusMenu {

// What the menu shows.
struct Model {
    QString talkKeyRaw = QStringLiteral("shiftCommand");
    QString talkKeyName;
    std::function<QString(const QString& toolId)> shortcut;  // empty when the tool has none
    bool screenRecording = false;
    bool micAllowed = false;
    bool typingAllowed = false;
    QList<Capture> captures;  // newest first
    QString autoMode = QStringLiteral("groom");
    QString translateTo;  // empty: no translation
    QStringList languages;
    bool updatesConfigured = false;
    int wordCount = 0;
    bool openAtLogin = false;
};

// What its items do.
struct Actions {
    std::function<void()> openMain, openArsenal, grabText, screenshot, screenRec, pillTour, openShots, openSign,
        openMicSettings, openAXSettings, fixLast, openHistory, checkUpdates, teachWord, openWords, toggleLogin, quit;
    std::function<void(const QString&)> copyCapture, setMode, setTranslate, setHotkey;
};

// The nine translation targets, in menu order.
const QStringList& languages();
// A capture's title in the menu: whole up to 60 characters, else its first 57 and "…".
QString captureTitle(const QString& text);
// Empties `menu` and fills it.
void fill(QMenu& menu, const Model& model, const Actions& actions);

}  // namespace StatusMenu
