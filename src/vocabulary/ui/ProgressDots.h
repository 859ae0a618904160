#pragma once
// Three 8-wide dots in a row showing progress towards owning a word: the first `filled` in one colour,
// the rest in another.
#include <QColor>
#include <QWidget>

class ProgressDots : public QWidget {
public:
    ProgressDots(int filled, QColor on, QColor off, int gap, QWidget* parent = nullptr);
    int filled() const { return filled_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    int filled_;
    QColor on_, off_;
    int gap_;
};
