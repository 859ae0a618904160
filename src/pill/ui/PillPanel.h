#pragma once
// The floating window of the tray and of the corner pill: a frameless tool window above the others, on
// every desktop, that never takes the focus but takes the pointer. It hosts one view.
#include <QPointer>
#include <QWidget>
#include <memory>

#include "pill/FloatingPanel.h"

class Arsenal;
class DockPill;

class PillPanel final : public FloatingPanel {
public:
    // Takes `view` as the window itself.
    explicit PillPanel(QWidget* view);
    ~PillPanel() override;
    bool visible() const override;
    QRect frame() const override;
    void setFrame(const QRect& frame) override;
    void setOpacity(double opacity) override;
    void orderFront() override;
    void orderOut() override;

    // Installs the real windows in the tray and the pill.
    static void install(Arsenal& arsenal, DockPill& pill);

private:
    QPointer<QWidget> view_;
};
