#pragma once
// The large green-or-red switch: the word on the side away from the knob, the knob sliding across
// when pressed. `on` is the caller's value: the switch shows it and reports each press.
#include <QAbstractButton>
#include <QColor>
#include <QVariantAnimation>

class OnOffSwitch : public QAbstractButton {
    Q_OBJECT
public:
    explicit OnOffSwitch(bool on = false, QWidget* parent = nullptr);

    bool on() const { return on_; }
    // Shows a value the caller changed; animates only when the switch is on screen.
    void setOn(bool on);
    QSize sizeHint() const override { return QSize(66, 28); }

    static QColor green();
    static QColor red();
    // Where the knob's left edge sits for a value (3 from the near end).
    static double knobX(bool on) { return on ? 66 - 3 - 22 : 3; }

signals:
    void onChanged(bool on);

protected:
    void paintEvent(QPaintEvent*) override;
    void nextCheckState() override {}

private:
    void flip();
    bool on_;
    double knob_;
    QVariantAnimation slide_;
};
