#pragma once
// Base of the small drawn icons: a foreground colour (the window text colour unless set) and, for the
// animated ones, a frame timer that runs only while the icon is on screen and animating.
#include <QColor>
#include <QIcon>
#include <QTimer>
#include <QWidget>
#include <optional>

class AnimatedIcon : public QWidget {
    Q_OBJECT
public:
    explicit AnimatedIcon(QWidget* parent = nullptr);

    void setColor(const QColor& color);
    QColor color() const;

    // Pins the animation to one instant (seconds since 1 January 2001), for pictures of one frame.
    void freezeAt(std::optional<double> t);
    // The instant of the frame being drawn.
    double frameTime() const;
    // Seconds since 1 January 2001 now, the animations' time base.
    static double timeNow();

    bool ticking() const { return frames_.isActive(); }

    // The frame of the moment as an icon (in every mode, so a disabled button shows it too), for a
    // control that carries the picture as its icon rather than the widget itself.
    QIcon frameIcon(qreal pixelRatio = 2.0);

protected:
    // Whether frames are wanted at all (a resting icon draws once and costs nothing).
    virtual bool animating() const { return true; }
    void updateTicking();
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;
    void changeEvent(QEvent* event) override;

private:
    std::optional<QColor> color_;
    std::optional<double> frozen_;
    QTimer frames_;
};
