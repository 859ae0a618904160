#include "app/PillParts.h"

#include "pill/FloatingPanel.h"
#include "pill/HowToCenter.h"
#include "pill/PillTour.h"
#include "pill/RightCommand.h"
#include "pill/ToolKeys.h"
#include "pill/ui/HowToOverlay.h"
#include "pill/ui/PillPanel.h"
#include "pill/ui/PillTourControls.h"
#include "settings/ui/SetupTour.h"
#include "window/ui/HowToSeam.h"

TrayArsenal::TrayArsenal() {
    tray.onPick = [this](const QString& id) {
        if (onPick) onPick(id);
    };
    tray.onOpenChange = [this](bool open) {
        // The open tray's letters are taken from the application in front until it closes.
        QList<quint16> letters;
        if (open)
            for (quint16 code : ToolKeys::trayLetters()) {
                const QString id = ToolKeys::toolFor(code).value_or(QString());
                for (const ArsenalTool& t : tray.tools())
                    if (t.id == id && t.enabled) letters << code;
            }
        RightCommand::shared().takeLetters(letters);
        if (onOpenChange) onOpenChange(open);
    };
}

TrayDockPill::TrayDockPill() {
    pill.onClick = [this] {
        if (onClick) onClick();
    };
}

void TrayDockPill::orderOut() {
    if (FloatingPanel* panel = pill.panel()) panel->orderOut();
}

void TrayDockPill::raise() {
    if (FloatingPanel* panel = pill.panel()) panel->orderFront();
}

TrayTour::TrayTour(Arsenal& tray) {
    PillTour::shared().arsenal = &tray;
    PillTour::shared().open = [this] {
        if (open) open();
    };
}

TrayTour::~TrayTour() { PillTour::shared().open = nullptr; }

void TrayTour::start() { PillTour::shared().start(); }

QString TrayToolKeys::label(const QString& toolId) const { return ToolKeys::label(toolId).value_or(QString()); }

namespace PillParts {
Installed install(std::unique_ptr<ArsenalSeam>& arsenal, std::unique_ptr<DockPillSeam>& pill,
                  std::unique_ptr<PillTourSeam>& tour, std::unique_ptr<ToolKeysSeam>& keys) {
    auto tray = std::make_unique<TrayArsenal>();
    auto dock = std::make_unique<TrayDockPill>();
    PillPanel::install(tray->tray, dock->pill);
    Installed out{tray.get(), dock.get()};
    tour = std::make_unique<TrayTour>(tray->tray);
    keys = std::make_unique<TrayToolKeys>();
    // The setup's pill page shows the tour's controls; leaving that page ends a tour started there.
    SetupTour::install([](QWidget* parent) { return new PillTourControls(PillTour::shared(), parent); },
                       [] { PillTour::shared().stop(true); });
    // The main window's question-mark buttons and the guides laid over the whole window.
    HowToSeam::install([](const QStringList& ids, QWidget* parent) { return new HowToButton(ids, parent); },
                       [](QWidget* parent) { return new HowToOverlay(HowToCenter::shared(), parent); });
    arsenal = std::move(tray);
    pill = std::move(dock);
    return out;
}
}  // namespace PillParts
