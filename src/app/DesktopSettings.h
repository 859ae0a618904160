#pragma once
// The desktop's own settings, where Parlune sends the user to allow what it needs: the sound settings
// for the microphone, and the accessibility bus for reading and typing into other applications.
namespace DesktopSettings {
// Starts the first sound settings program found on PATH; false when there is none.
bool openSound();
// Switches the accessibility bus on (org.a11y.Status IsEnabled); false when the bus refused.
bool enableAccessibility();
}  // namespace DesktopSettings
