#pragma once
// The quality ring drawn over the whole status panel: a faint track, and four arcs growing from the
// middles of the top and bottom edges towards the ends as the shown quality rises, in the band's colour,
// glowing from 0.85 up. Never takes the mouse.
#include <QPainterPath>
#include <QVariantAnimation>
#include <QWidget>

class MicQuality;

class MicRing : public QWidget {
    Q_OBJECT
public:
    explicit MicRing(MicQuality* mic, QWidget* parent = nullptr);

    // The quarter of the outline from the middle of the top edge round to the middle of the right end.
    static QPainterPath quarterFromTop(const QRectF& rect);
    // The first `fraction` (0 … 1) of `path`, by length.
    static QPainterPath trimmed(const QPainterPath& path, double fraction);

    // The value drawn right now (it eases towards the model's over 0.25 s).
    double drawn() const { return drawn_; }
    double glow() const { return glow_; }
    // Ends the easing at once (pictures, tests).
    void settle();

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void follow();
    MicQuality* mic_;
    double drawn_ = 0;
    double glow_ = 0.55;
    bool wasActive_ = false;
    QVariantAnimation ease_;
    QVariantAnimation pulse_;
};
