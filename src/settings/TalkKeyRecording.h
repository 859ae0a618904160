#pragma once
// Recording the talk key into the `hotkey` setting: a key pressed with modifiers (or an F-key alone), or
// modifiers held together and let go. It hears the keyboard through the desktop's key watcher, with the
// talk-key watcher paused meanwhile. What cannot work on this desktop is refused with a message and
// recording goes on: Fn (it sends no key event here) and a key that another program has taken, found by
// trying to take it. Event loop only.
#include <QObject>
#include <QString>
#include <optional>

#include "platform/KeyWatch.h"

class TalkKeyRecording : public QObject {
    Q_OBJECT
public:
    explicit TalkKeyRecording(QObject* parent = nullptr);
    ~TalkKeyRecording() override;

    static const QString fnRefused;
    static const QString takenRefused;
    static const QString singleRefused;

    // The ready-made talk keys, each with its name.
    struct Preset {
        QString raw;
        QString name;
    };
    static const QList<Preset>& presets();

    bool recording() const { return recording_; }
    const std::optional<QString>& warning() const { return warning_; }
    // The modifiers held right now while recording (KeyFlag bits).
    quint64 held() const { return held_; }

    void start();
    void stop();
    // Stores a talk key chosen directly (a preset); Fn is refused like a recorded one.
    bool choose(const QString& raw);

signals:
    void changed();

private:
    void event(const KeyEvent& event);
    void store(const QString& raw);
    void refuse(const QString& why);

    bool recording_ = false;
    std::optional<QString> warning_;
    quint64 held_ = 0;
    quint64 kept_ = 0;
    int lastCode_ = -1;
    bool keyed_ = false;  // a key went down with modifiers held: wait for them all to go up
    KeyWatch::Handle monitor_;
};
