#include "window/ui/HowToSeam.h"

namespace HowToSeam {

namespace {
Button& buttonMaker() {
    static Button maker;
    return maker;
}
Overlay& overlayMaker() {
    static Overlay maker;
    return maker;
}
}  // namespace

void install(Button button, Overlay overlay) {
    buttonMaker() = std::move(button);
    overlayMaker() = std::move(overlay);
}

QWidget* button(const QStringList& ids, QWidget* parent) {
    if (ids.isEmpty() || !buttonMaker()) return nullptr;
    return buttonMaker()(ids, parent);
}

QWidget* overlay(QWidget* parent) { return overlayMaker() ? overlayMaker()(parent) : nullptr; }

}  // namespace HowToSeam
