#pragma once
// A horizontal slider tinted with the accent: the groove up to the handle is drawn in the accent, not in
// the style's own highlight, and follows the desktop's palette from light to dark.
#include <QSlider>

class AccentSlider final : public QSlider {
public:
    explicit AccentSlider(QWidget* parent = nullptr);

protected:
    void changeEvent(QEvent* event) override;

private:
    void tint();
};
