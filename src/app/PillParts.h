#pragma once
// The tool tray, the corner pill, the tour and the tool shortcuts behind the controller's interfaces.
#include <memory>

#include "app/seams/PillSeams.h"
#include "pill/Arsenal.h"
#include "pill/DockPill.h"

class TrayArsenal final : public ArsenalSeam {
public:
    TrayArsenal();
    bool showing() const override { return tray.showing(); }
    void hide() override { tray.hide(); }
    Arsenal tray;
};

class TrayDockPill final : public DockPillSeam {
public:
    TrayDockPill();
    void start() override { pill.start(); }
    bool hasPanel() const override { return pill.panel() != nullptr; }
    void place() override { pill.place(); }
    void orderOut() override;
    void raise() override;
    DockPill pill;
};

class TrayTour final : public PillTourSeam {
public:
    explicit TrayTour(Arsenal& tray);
    ~TrayTour() override;
    void start() override;
};

class TrayToolKeys final : public ToolKeysSeam {
public:
    QString label(const QString& toolId) const override;
};

namespace PillParts {
// Puts the real tray, pill, tour and shortcut readers in the controller's slots.
struct Installed {
    TrayArsenal* arsenal;
    TrayDockPill* pill;
};
Installed install(std::unique_ptr<ArsenalSeam>& arsenal, std::unique_ptr<DockPillSeam>& pill,
                  std::unique_ptr<PillTourSeam>& tour, std::unique_ptr<ToolKeysSeam>& keys);
}  // namespace PillParts
