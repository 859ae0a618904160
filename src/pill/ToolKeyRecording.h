#pragma once
// Recording a tool's shortcut: what the user does on the keyboard while the recorder listens becomes
// one shortcut string of ToolKeys (a chord of modifiers tapped together, one modifier tapped twice, or
// a key pressed with modifiers), checked against the talk key and the other tools' shortcuts, then
// stored under "toolKey." + id. While it listens, the talk key, the tap watcher and the tools' hot keys
// are paused so that pressing an existing shortcut reaches the recorder instead of running a tool.
// It hears the keyboard through the desktop's key watcher. Event loop only.
#include <QObject>
#include <QString>
#include <optional>

#include "core/Clock.h"
#include "platform/KeyWatch.h"

class ToolKeyRecording : public QObject {
    Q_OBJECT
public:
    explicit ToolKeyRecording(QString id, QObject* parent = nullptr);
    ~ToolKeyRecording() override;

    // The refusals, shown under the control until the next start or save.
    static const QString holdModifier;
    static const QString oneKey;
    static const QString talkKey;
    static const QString withShift;

    const QString& id() const { return id_; }
    // The tool's shortcut string as shown; reload() reads it again from the settings, as does every
    // change of the shortcuts.
    const QString& raw() const { return raw_; }
    void reload();
    // When an earlier tool of the table has the same keys stored (older settings), the sentence saying
    // that tool keeps them; none otherwise.
    const std::optional<QString>& clash() const { return clash_; }
    static QString clashText(const QString& keeper);

    bool recording() const { return recording_; }
    const std::optional<QString>& warning() const { return warning_; }
    // The modifiers held right now while recording (KeyFlag bits).
    quint64 held() const { return held_; }

    // Starts listening (Set, Change).
    void start();
    // Stops listening, whether recording or not: the shortcuts are registered again and the watchers
    // resume 0.3 s later.
    void stop();
    // Clears the shortcut (the ✕ button, or Delete while recording).
    void clear() { save({}); }

signals:
    void changed();

private:
    void event(const KeyEvent& event);
    void finish(const QString& raw);
    void save(const QString& raw);
    void warn(const QString& text);

    QString id_;
    QString raw_;
    std::optional<QString> clash_;
    bool recording_ = false;
    std::optional<QString> warning_;
    quint64 held_ = 0;
    quint64 combo_ = 0;
    struct Single {
        quint64 flag;
        double at;
    };
    std::optional<Single> pendingSingle_;
    Timer singleWork_;
    KeyWatch::Handle monitor_;
};
