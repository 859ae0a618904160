#pragma once
// The key watcher on X11: XInput2 raw key events on the root window (every application's keys, during
// grabs too), read on a thread of its own with a connection of its own and reported on the event loop;
// XQueryKeymap on a second connection for what is held now; XGrabKey on a third for swallowed chords. Events the
// XTEST device delivers are matched against the key sender's record to tell ours from other programs'.
#include <QObject>
#include <QSet>
#include <atomic>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/KeyWatch.h"
#include "linux/x11/X11Display.h"
#include "linux/x11/X11Keymap.h"

class X11KeyWatcher final : public KeyWatch {
public:
    bool available() override;
    Handle watch(Handler handler) override;
    Handle watchClicks(std::function<void(int button)> handler) override;
    KeyboardState state() override;
    Handle swallow(quint16 keyCode, quint64 flags) override;

    // The program's watcher; its thread stops when the application object goes away.
    static X11KeyWatcher& instance();
    // Ends the thread and closes the connections; the watcher is unavailable afterwards.
    void stop();

private:
    X11KeyWatcher();
    ~X11KeyWatcher() override = default;
    bool start();                                // once, from the first caller
    void run();                                  // the watcher thread
    void handle(void* event);                    // one X event, on the watcher thread
    void refreshDevices();                       // which source devices are XTEST ones
    quint64 heldFlags() const;                   // the user's modifiers, from the raw events
    bool call(const std::function<bool()>& fn);  // runs fn on the watcher thread and waits for it
    void post(std::function<void()> fn);         // queues fn for the watcher thread
    void deliver(const KeyEvent& event);         // on the event loop
    void deliverClick(int button);               // on the event loop

    std::mutex mutex_;  // guards the start, commands_ and the query connection
    bool started_ = false;
    std::atomic<bool> running_{false};
    std::atomic<bool> stopping_{false};
    XDisplayPtr display_ = nullptr;  // the watcher thread's connection
    XDisplayPtr query_ = nullptr;    // for state(), on the caller's thread
    // Grabs on a connection of their own: X sends a grabbing client its raw events only through the
    // grab, which a key grab does not select, so the watching connection must not be the grabber.
    XDisplayPtr grabs_ = nullptr;
    X11Keymap queryKeymap_;
    int wake_[2] = {-1, -1};
    std::thread thread_;
    std::deque<std::function<void()>> commands_;

    // Owned by the watcher thread.
    X11Keymap keymap_;
    int xinput_ = 0;
    QSet<int> xtestDevices_;
    QSet<int> held_;  // X keycodes the user holds

    // On the event loop.
    QObject context_;
    std::vector<std::weak_ptr<Handler>> handlers_;
    std::vector<std::weak_ptr<std::function<void(int)>>> clickHandlers_;
};
