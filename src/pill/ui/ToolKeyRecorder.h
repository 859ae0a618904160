#pragma once
// The shortcut control beside a tool: its key caps with "together" or "twice", Change and a clear button;
// "None" with Set when it has none; while recording, a dashed chip with the modifiers held and Cancel.
// A refusal shows under it. The shortcut is read again each time the control is shown, and recording
// stops whenever it leaves the screen. While recording, key presses in Parlune's own windows are held back
// so that a key of the shortcut does not also press a button.
#include <QWidget>

#include "look/RecorderLook.h"

class QHBoxLayout;
class QLabel;
class QPushButton;
class ToolKeyRecording;

class ToolKeyRecorder final : public QWidget {
    Q_OBJECT
public:
    explicit ToolKeyRecorder(const QString& id, QWidget* parent = nullptr);

    ToolKeyRecording& recording() const { return *r_; }
    // What the control shows: the caps, the kind word, the chip's text, the warning.
    QStringList caps() const;
    QString kind() const;
    QString chip() const;
    QString warning() const;
    QPushButton* setButton() const { return set_; }
    QPushButton* clearButton() const { return clear_; }
    QPushButton* cancelButton() const { return cancel_; }

protected:
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;

private:
    void refresh();

    ToolKeyRecording* r_;
    QWidget* capsRow_;
    QHBoxLayout* capsLayout_;
    QLabel* kind_;
    QLabel* none_;
    QLabel* chip_;
    QPushButton* set_;
    QPushButton* clear_;
    QPushButton* cancel_;
    QLabel* warning_;
    KeyHold* hold_;
};
