#include "app/ScreenRecLink.h"

#include "screenrec/ScreenRecorder.h"
#include "screenrec/ui/RecChooser.h"
#include "screenrec/ui/RecControl.h"
#include "screenrec/ui/RecToast.h"

ScreenRecLink::ScreenRecLink(std::function<void(const QString&)> sound) {
    ScreenRecorder& recorder = ScreenRecorder::shared();
    recorder.sound = std::move(sound);
    recorder.toast = [](const QString& title, const QString& detail, bool settings) {
        RecToast::show(title, detail, settings);
    };
    RecControl::shared();  // follows the recorder from now on
}

bool ScreenRecLink::isActive() const { return ScreenRecorder::shared().isActive(); }

void ScreenRecLink::stop() { ScreenRecorder::shared().stop(); }

void ScreenRecLink::showChooser() { RecChooser::shared().showChooser(); }
