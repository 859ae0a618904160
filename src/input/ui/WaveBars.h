#pragma once
// The level meter: nine capsules in a 62 × 26 frame whose heights follow the level history and a slow
// idle wave. Redraws at most 30 times a second, and only while the panel listens.
#include <QTimer>
#include <QWidget>
#include <optional>

class WaveModel;

class WaveBars : public QWidget {
    Q_OBJECT
public:
    explicit WaveBars(WaveModel* wave, QWidget* parent = nullptr);

    // Height in points of bar i with level L at time t (seconds since 1 January 2001).
    static double barHeight(int i, double level, double t);
    // Pins the bars to one instant, for pictures of one frame.
    void freezeAt(std::optional<double> t);
    bool ticking() const { return frames_.isActive(); }

protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;

private:
    void follow();
    WaveModel* wave_;
    QTimer frames_;
    std::optional<double> frozen_;
};
