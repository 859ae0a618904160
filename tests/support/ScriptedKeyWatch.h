#pragma once
// A key watcher double: the test presses and releases keys, and the watcher's handlers hear them at
// once, with the modifier flags a keyboard would give. What is "really held" (state()) follows the
// same presses unless the test drops a key without an event, as a release the events missed.
#include <QList>
#include <QSet>
#include <vector>

#include "platform/KeyWatch.h"

class ScriptedKeyWatch : public KeyWatch {
public:
    struct Swallowed {
        quint16 keyCode;
        quint64 flags;
    };

    // Presses a key (a second press of a held key is an auto-repeat).
    void press(quint16 keyCode, const QString& text = {});
    void release(quint16 keyCode);
    // Presses, then releases.
    void tap(quint16 keyCode, const QString& text = {});
    // An event exactly as given (our own keys, odd flags).
    void deliver(const KeyEvent& event);
    // A mouse-button press anywhere (1 left, 3 right).
    void click(int button = 1);
    // The key comes up on the keyboard but no event says so.
    void releaseUnseen(quint16 keyCode);

    // Scripted failures.
    bool unavailable = false;
    bool refuseSwallow = false;

    // What the code under test holds.
    int watches() const;
    QList<Swallowed> swallowed() const;
    int swallowCalls = 0;

    bool available() override { return !unavailable; }
    Handle watch(Handler handler) override;
    Handle watchClicks(std::function<void(int button)> handler) override;
    KeyboardState state() override;
    Handle swallow(quint16 keyCode, quint64 flags) override;

private:
    quint64 flags() const;

    QSet<quint16> held_;    // as the events said
    QSet<quint16> really_;  // as the keyboard is
    std::vector<std::weak_ptr<Handler>> handlers_;
    std::vector<std::weak_ptr<Swallowed>> swallowed_;
    std::vector<std::weak_ptr<std::function<void(int)>>> clickHandlers_;
};
