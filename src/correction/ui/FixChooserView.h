#pragma once
// The fix bar's card: a title line, one row per possibly misheard word with its spellings and Keep, and
// the Massage row with its three tone dials. Everything is drawn from the controller and every tap goes
// back to it; the only state of its own is the outline's pulse.
#include <QPointer>
#include <QWidget>

#include "fixbar/FixChooser.h"

class QVBoxLayout;

class FixChooserView : public QWidget {
    Q_OBJECT
public:
    explicit FixChooserView(FixChooser& m, QWidget* parent = nullptr);

    // The controls' colours.
    static QColor red();
    static QColor green();
    static QColor orange();

    bool pulse() const { return pulse_; }
    // How far the outline is lit, 0 to 1: it eases towards the pulse in 0.13 s.
    double glow() const { return glow_; }
    bool glowing() const;

protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;
    void hideEvent(QHideEvent*) override;

private:
    void rebuild();
    void flash();
    QWidget* titleLine();
    QWidget* offerRow(const FixOffer& offer);
    QWidget* massageRow();

    FixChooser& m_;
    QWidget* content_ = nullptr;
    QVBoxLayout* outer_ = nullptr;
    void setPulse(bool on);

    bool pulse_ = false;
    double glow_ = 0;
    int flashRun_ = 0;  // a hidden card drops the steps of flashes begun before
    QPointer<class QVariantAnimation> glowing_;
};
