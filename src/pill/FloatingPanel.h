#pragma once
// What the tray and the corner pill need of their floating window and of the screens, so that their
// logic runs without a display: the window itself comes from the pill's ui target (a frameless, always
// on top, sticky tool window that never takes focus), the screens from Qt.
#include <QPoint>
#include <QRect>
#include <optional>

class FloatingPanel {
public:
    virtual ~FloatingPanel() = default;
    virtual bool visible() const = 0;
    // In desktop pixels from the top left.
    virtual QRect frame() const = 0;
    virtual void setFrame(const QRect& frame) = 0;
    virtual void setOpacity(double opacity) = 0;
    // Shows it in front of other windows without taking the focus.
    virtual void orderFront() = 0;
    virtual void orderOut() = 0;
};

class Screens {
public:
    virtual ~Screens() = default;
    virtual QPoint pointer() const = 0;
    // The work area (the screen less panels and docks) of the screen holding `at`, else of the primary
    // screen; none without any screen.
    virtual std::optional<QRect> visibleFrame(QPoint at) const = 0;

    // Qt's screens; tests install a double.
    static Screens& shared();
    static void setShared(Screens* screens);
};
