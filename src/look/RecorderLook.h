#pragma once
// What the two shortcut recorders share: the dashed chip that shows the keys held while recording, the
// orange line a refusal is written in, and the hold on key events. A recorder hears the keyboard through
// the desktop's key watcher, so while it records the same keys must not also act on Parlune's own windows
// (Space pressing the focused button, Escape closing a dialog).
#include <QObject>

class QLabel;
class QWidget;

namespace RecorderLook {
QLabel* chip(QWidget* parent);
QLabel* warning(int maxWidth, QWidget* parent);
}  // namespace RecorderLook

// While on, every key press and release meant for the program's windows is dropped.
class KeyHold final : public QObject {
public:
    using QObject::QObject;
    ~KeyHold() override { setOn(false); }
    void setOn(bool on);
    bool on() const { return on_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool on_ = false;
};
