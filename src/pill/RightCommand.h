#pragma once
// The watcher for the tool shortcuts a hot key cannot express: a chord of modifiers tapped on its own,
// one modifier tapped twice, and right Super held alone with a key. It also serves the open tray: a
// letter key picks a tool and a lone modifier tap moves through the tools or closes it, through hooks
// the controller installs. It reads every key press and click on the desktop (KeyWatch, PointerWatch);
// right-Super keys and the open tray's letters are taken from the application in front while they
// belong to a tool. One instance, created on first use; event loop only.
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/KeyWatch.h"
#include "platform/PointerWatch.h"

class RightCommand {
public:
    static RightCommand& shared();

    // While true nothing fires and no key is taken (the shortcut recorder is listening).
    bool paused = false;
    // The open tray's hooks: true means the key or the tap was used.
    std::function<bool(quint16 keyCode)> trayLetter;
    std::function<bool(quint64 flag)> trayModifier;

    // Replaces the right-Super keys and the fire callback; starts watching the first time.
    void set(const QMap<quint16, QString>& map, std::function<void(const QString&)> run);
    // Takes these letter keys (with or without Shift) from every application; an empty list gives them
    // back. The controller takes the tray's letters while it is open.
    void takeLetters(const QList<quint16>& codes);

    // Time windows: a chord or a tap counts when everything is up again within `chordLimit` of the first
    // press; the second tap of a double tap must end within `doubleLimit` of the first one's end.
    static constexpr double chordLimit = 0.6;
    static constexpr double doubleLimit = 0.5;

    // A fresh watcher for each test (the shared one is otherwise never replaced).
    static void resetForTests();

private:
    RightCommand() = default;
    bool install();
    void onKey(const KeyEvent& event);
    void flags(quint64 m);
    void keyed();
    void selfCheck();

    QMap<quint16, QString> map_;
    std::function<void(const QString&)> run_;
    KeyWatch::Handle keys_;
    PointerWatch::Handle pointer_;
    bool watching_ = false;
    QString logged_;                         // the state last written to the log
    std::vector<KeyWatch::Handle> taken_;    // the right-Super keys
    std::vector<KeyWatch::Handle> letters_;  // the open tray's letters
    QSet<quint16> heldModifiers_;
    std::optional<double> comboAt_;
    quint64 combo_ = 0;
    bool dirty_ = false;
    struct Single {
        quint64 flag;
        double at;
    };
    std::optional<Single> lastSingle_;
    int seenGlobal_ = 0;
    int seenTap_ = 0;
    bool reported_ = false;
    std::shared_ptr<RightCommand*> self_ = std::make_shared<RightCommand*>(this);  // queued calls hold it weakly
};
