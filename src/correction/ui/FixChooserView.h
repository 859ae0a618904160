#pragma once
// The fix bar's card: a title line, one row per possibly misheard word with its spellings and Keep, and
// the Massage row with its three tone dials. Everything is drawn from the controller and every tap goes
// back to it; the only state of its own is the outline's pulse.
#include <QWidget>

#include "correction/bar/FixChooser.h"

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

protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;

private:
    void rebuild();
    void flash();
    QWidget* titleLine();
    QWidget* offerRow(const FixOffer& offer);
    QWidget* massageRow();

    FixChooser& m_;
    QWidget* content_ = nullptr;
    QVBoxLayout* outer_ = nullptr;
    bool pulse_ = false;
};
