#pragma once
// The corner pill's view: a breathing glow under a capsule that grows while the pointer is over it and
// widens to show a nudge. A click on the capsule calls the pill's onClick.
#include <QElapsedTimer>
#include <QHash>
#include <QImage>
#include <QTimer>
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
    void showEvent(QShowEvent*) override;
    void resizeEvent(QResizeEvent*) override { reshape(); }
    void hideEvent(QHideEvent*) override;

public:
    // The breathing glow's opacity `ms` into the breathing, before the pill's dimming.
    static double breathAt(qint64 ms);
    // Whether the resting pill is shown from its frames drawn once per shade (off: drawn afresh each
    // time, as the other states are), so that the two can be compared.
    void setKeepsFrames(bool on) { keepFrames_ = on; }

private:
    static constexpr double haloOpacity = 0.18;  // of the glow, for each ring of its halo
    static constexpr qint64 step = 10;           // ms: how finely the next shade is looked for
    void reshape();
    QRect restRect() const;
    // The halo and the resting capsule over it: the whole of the resting pill.
    QRect glowArea() const;
    bool resting() const;
    void draw(QPainter& p, int shade) const;
    const QImage& restingFrame(int shade);
    double glowOpacity(qint64 ms) const;
    // The halo's opacity as drawn `ms` into the breathing, in steps of 1/255.
    int shadeAt(qint64 ms) const;
    int haloShade() const;
    void waitForNextShade();

    DockPill& m_;
    QElapsedTimer breathing_;  // since the pill was shown
    QTimer nextShade_;
    int drawnShade_ = -1;
    bool keepFrames_ = true;
    QHash<int, QImage> frames_;  // the resting pill's glow area by shade, at framesRatio_
    qreal framesRatio_ = 0;
};
