#pragma once
// The small pill-shaped button and label of the fix bar: text (with an optional leading symbol) on a
// filled or outlined capsule. Colours and padding are set by the caller.
#include <QAbstractButton>
#include <QColor>
#include <optional>

#include "correction/ui/BarSymbols.h"

class Capsule : public QAbstractButton {
    Q_OBJECT
public:
    struct Look {
        QColor text;
        QColor fill = Qt::transparent;
        QColor outline = Qt::transparent;
        double outlineWidth = 1;
        int padX = 10;
        int padY = 4;
        int pointSize = 12;
        QFont::Weight weight = QFont::DemiBold;
        bool strike = false;
    };
    Capsule(const QString& text, const Look& look, QWidget* parent = nullptr);

    // A symbol drawn before the text (or alone, when there is none) in the text's colour.
    void setSymbol(std::optional<BarSymbols::Name> symbol, int pointSize = 0);
    const std::optional<BarSymbols::Name>& symbol() const { return symbol_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
    const Look& look() const { return look_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    int symbolSide() const;

    Look look_;
    std::optional<BarSymbols::Name> symbol_;
    int symbolPoints_ = 0;
};
