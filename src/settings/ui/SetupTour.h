#pragma once
// What the setup's pill page needs of the guided tour, which lives in the pill subsystem: the tour's
// controls and a way to stop it (closing the tray). Until that subsystem installs its own, the page shows
// no controls and stopping does nothing.
#include <functional>

class QWidget;

namespace SetupTour {
using Controls = std::function<QWidget*(QWidget* parent)>;

void install(Controls controls, std::function<void()> stop);
// Null when none is installed.
QWidget* controls(QWidget* parent);
void stop();
}  // namespace SetupTour
