#pragma once
// The main window: "Parlune", content 980 × 640 (never smaller than the view's 940 × 620), centred on
// the primary screen's available area when first made; on a screen with less room it takes what the
// screen has and the view scrolls inside it. It survives closing, so the page last shown is
// shown again when it is brought back. The menu bar belongs to whoever builds the window.
#include <QMainWindow>

#include "window/Pane.h"

class MainView;
class ShotsNav;

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    static constexpr int contentWidth = 980, contentHeight = 640;

    explicit MainWindow(ShotsNav* nav = nullptr, QWidget* parent = nullptr);

    MainView* view() const { return view_; }
    // Shows the window and brings it to the front (on the screen under the mouse).
    void open();
    // Asks for `pane` through the navigation state, then opens the window.
    void showPage(Pane pane);

protected:
    void hideEvent(QHideEvent* event) override;

private:
    MainView* view_;
    ShotsNav& nav_;
};
