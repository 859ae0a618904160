#pragma once
// The settings rows' switch: a small capsule, tinted in the accent colour while on, with a white knob.
// It toggles on a click or Space and reports the new value; a disabled switch is drawn at half strength.
#include <QAbstractButton>

class SmallSwitch : public QAbstractButton {
    Q_OBJECT
public:
    explicit SmallSwitch(bool on = false, QWidget* parent = nullptr);
    QSize sizeHint() const override { return QSize(40, 24); }

protected:
    void paintEvent(QPaintEvent*) override;
};
