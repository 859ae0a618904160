#pragma once
// The corner pill's view: a breathing glow under a capsule that grows while the pointer is over it and
// widens to show a nudge. A click on the capsule calls the pill's onClick.
#include <QVariantAnimation>
#include <QWidget>

class DockPill;

class DockPillView final : public QWidget {
    Q_OBJECT
public:
    explicit DockPillView(DockPill& m);
    // The capsule's rectangle for the pill's state.
    QRect capsule() const;

protected:
    void paintEvent(QPaintEvent*) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent*) override;
    void mousePressEvent(QMouseEvent* event) override;
    // The glow breathes only while the pill is shown.
    void showEvent(QShowEvent*) override {
        reshape();
        breathe_.start();
    }
    void resizeEvent(QResizeEvent*) override { reshape(); }
    void hideEvent(QHideEvent*) override { breathe_.stop(); }

private:
    static constexpr double haloOpacity = 0.18;  // of the glow, for each ring of its halo
    void reshape();
    double glowOpacity() const;
    // The halo's opacity as drawn, in steps of 1/255.
    int haloShade() const;

    DockPill& m_;
    QVariantAnimation breathe_;
    int drawnShade_ = -1;
};
