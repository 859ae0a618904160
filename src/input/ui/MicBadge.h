#pragma once
// The microphone badge: a capsule with a microphone, the quality percentage and its word ("Clear",
// "OK", "Faint"), all in the band's colour. It fades in while a voice is heard or a final percentage
// stands, and out otherwise.
#include <QColor>
#include <QVariantAnimation>
#include <QWidget>

#include "input/MicQuality.h"

class MicBadge : public QWidget {
    Q_OBJECT
public:
    explicit MicBadge(MicQuality* mic, QWidget* parent = nullptr);

    static QColor bandColor(MicQuality::Band band);
    // The percentage text for a shown value ("72%").
    static QString percent(double shown);
    // Whether the content should be visible for the model's state.
    static bool wanted(const MicQuality& mic);

    // The content's natural size (the margin of 4 included).
    QSize sizeHint() const override;
    double opacity() const { return opacity_; }
    void settle();

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void follow();
    QFont micFont() const;
    QFont percentFont() const;
    QFont wordFont() const;
    MicQuality* mic_;
    double opacity_ = 0;
    QVariantAnimation fade_;
};
