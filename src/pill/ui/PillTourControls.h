#pragma once
// The tour's controls: "Open the pill" while no tour runs; while one runs, where it stands with Next and
// Stop.
#include <QWidget>

class PillTour;
class QLabel;
class QPushButton;

class PillTourControls final : public QWidget {
    Q_OBJECT
public:
    explicit PillTourControls(PillTour& t, QWidget* parent = nullptr);
    QString status() const;

private:
    void refresh();

    PillTour& t_;
    QLabel* icon_;
    QLabel* label_;
    QPushButton* next_;
    QPushButton* stop_;
    QPushButton* open_;
};
