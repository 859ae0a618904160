#pragma once
// Shows for about three seconds that a scan read the window being dictated into: a glowing outline
// round that window (the halo) and waves spreading from the status panel towards it (the radar). The
// model keeps the first words as chips for the heard check. Both panels are click-through tool windows
// that never take focus, made on first use and reused. Event loop only.
#include <QRect>
#include <QWidget>
#include <memory>

#include "correction/Mirror.h"
#include "correction/MirrorTray.h"

class QVariantAnimation;

class MirrorOverlay {
public:
    static constexpr double kShown = 2.9;  // seconds the halo and radar stay up
    static constexpr double kFade = 0.5;

    MirrorOverlay();
    ~MirrorOverlay();

    // Shows one cycle for `scan`; `pill` is the status panel's rectangle on the screen.
    void reach(const MirrorScan& scan, const QRect& pill);
    // Checks the live transcript against the chips.
    void heard(const QString& text);
    // Ends the cycle after `seconds` unless something else has.
    void armFallback(double seconds);

    MirrorTrayModel& model() { return model_; }
    QWidget* halo() const { return halo_.get(); }
    QWidget* radar() const { return radar_.get(); }

private:
    void fadeOut(int cycle);

    MirrorTrayModel model_;
    std::unique_ptr<QWidget> halo_;
    std::unique_ptr<QWidget> radar_;
    QRect pill_;
    Timer close_;
};
