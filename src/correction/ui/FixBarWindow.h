#pragma once
// The fix bar's floating panel: a frameless tool window above the others that never takes focus, yet
// takes clicks, in the top right corner of the primary screen. Hosts the fix bar view.
#include <QPointer>
#include <QWidget>

#include "fixbar/FixBarPanel.h"
#include "fixbar/FixChooser.h"

class QPropertyAnimation;
class FixChooserView;

class FixBarWindow final : public QWidget, public FixBarPanel {
    Q_OBJECT
public:
    explicit FixBarWindow(FixChooser& chooser);
    ~FixBarWindow() override;

    // What FixChooser needs to build its panel on the first show.
    static FixChooser::PanelFactory factory();

    void fadeIn() override;
    void fadeOut() override;
    bool visible() const override;
    void place() override;
    bool pointerOver() const override;

    FixChooserView* view() const { return view_; }

private:
    FixChooserView* view_;
    QPointer<QPropertyAnimation> fade_;
    bool leaving_ = false;
};
