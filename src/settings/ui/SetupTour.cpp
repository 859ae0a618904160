#include "settings/ui/SetupTour.h"

namespace SetupTour {

namespace {
Controls& controlsMaker() {
    static Controls maker;
    return maker;
}
std::function<void()>& stopper() {
    static std::function<void()> stop;
    return stop;
}
}  // namespace

void install(Controls controls, std::function<void()> stop) {
    controlsMaker() = std::move(controls);
    stopper() = std::move(stop);
}

QWidget* controls(QWidget* parent) { return controlsMaker() ? controlsMaker()(parent) : nullptr; }

void stop() {
    if (stopper()) stopper()();
}

}  // namespace SetupTour
