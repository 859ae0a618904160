#pragma once
// The talk key on the Settings page: its key caps, Change (records a new one through TalkKeyRecording),
// and the three ready-made keys. While recording it shows the modifiers held; a refusal shows under it.
// Recording stops when the control leaves the screen.
#include <QWidget>

#include "look/RecorderLook.h"

class QHBoxLayout;
class QLabel;
class QPushButton;
class TalkKeyRecording;

class ShortcutRecorder final : public QWidget {
    Q_OBJECT
public:
    explicit ShortcutRecorder(QWidget* parent = nullptr);

    TalkKeyRecording& recording() const { return *r_; }
    QStringList caps() const;
    QString chip() const;
    QString warning() const;
    QPushButton* changeButton() const { return change_; }
    QPushButton* cancelButton() const { return cancel_; }
    // The preset buttons in order: Shift + Super, Right Alt.
    QList<QPushButton*> presetButtons() const { return presets_; }

protected:
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;

private:
    void refresh();

    TalkKeyRecording* r_;
    QWidget* capsRow_;
    QHBoxLayout* capsLayout_;
    QLabel* chip_;
    QPushButton* change_;
    QPushButton* cancel_;
    QList<QPushButton*> presets_;
    QLabel* warning_;
    KeyHold* hold_;
};
