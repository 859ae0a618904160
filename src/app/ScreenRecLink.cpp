/*
 * Passes the calls on to the shared recorder and chooser, and on construction gives the recorder
 * its sounds, notices and control panel.
 */
#include "app/ScreenRecLink.h"

#include "screenrec/ScreenRecorder.h"
#include "screenrec/ui/RecChooser.h"
#include "screenrec/ui/RecControl.h"
#include "screenshots/ui/ShotToast.h"

ScreenRecLink::ScreenRecLink(std::function<void(const QString&)> sound) {
    ScreenRecorder& recorder = ScreenRecorder::shared();
    recorder.sound = std::move(sound);
    recorder.toast = [](const QString& title, const QString& detail, bool settings) {
        // An empty detail becomes no detail at all, so the toast can tell the two apart.
        ShotToast::shared().message(title, detail.isEmpty() ? std::nullopt : std::optional<QString>(detail), settings);
    };
    // The control panel is made with the first recording and follows the recorder from then on.
    QObject::connect(&recorder, &ScreenRecorder::panelShown, &recorder, [] { RecControl::shared().showPanel(); });
}

bool ScreenRecLink::isActive() const { return ScreenRecorder::shared().isActive(); }

void ScreenRecLink::stop() { ScreenRecorder::shared().stop(); }

void ScreenRecLink::showChooser() { RecChooser::shared().showChooser(); }
