#pragma once
// The main window's content: the sidebar, a hairline, and the detail area showing the current page (built
// afresh each time it becomes current), with the page's how-to button over its top right corner. Other
// parts choose the page through the navigation state's one-shot request, which the view takes and clears:
// a request left before the view first appears is taken when it does, later ones at once.
#include <QPointer>
#include <QWidget>

#include "window/Pane.h"

class QScrollArea;
class ShotsNav;
class Sidebar;

class MainView : public QWidget {
    Q_OBJECT
public:
    // The smallest the view can be at the design's font; a larger font can ask for more width (the sidebar's
    // longest row); the sidebar and the pages scroll where height runs out.
    static constexpr int minWidth = 940, minHeight = 620;

    explicit MainView(Pane pane = Pane::home, ShotsNav* nav = nullptr, QWidget* parent = nullptr);

    Pane pane() const { return pane_; }
    // Shows `pane` (building its page anew unless it is already current).
    void setPane(Pane pane);
    QWidget* page() const { return page_; }
    // The current page's how-to button; null when the page offers none.
    QWidget* howToButton() const { return howTo_; }
    Sidebar* sidebar() const { return sidebar_; }

signals:
    void paneChanged(Pane pane);

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void build();
    void takeRequest();
    void placeOverlays();

    Pane pane_;
    ShotsNav& nav_;
    bool appeared_ = false;
    QScrollArea* sideScroll_;
    Sidebar* sidebar_;
    QWidget* detail_;
    QWidget* page_ = nullptr;
    QPointer<QWidget> howTo_;
    QPointer<QWidget> overlay_;
};
