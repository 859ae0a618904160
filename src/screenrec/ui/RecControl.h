#pragma once
// The small dark capsule in the top right corner while a recording counts down or runs: a pulsing dot,
// the countdown or the time, pause and stop. It follows the recorder and never takes the focus from the
// program being recorded. While capture runs, the program's other windows step aside (an X11 capture
// cannot leave them out) and come back at the end.
#include <QList>
#include <QPointer>
#include <QWidget>

class QLabel;
class QPushButton;
class QTimer;
class QToolButton;
class ScreenRecorder;

class RecControl : public QWidget {
    Q_OBJECT
public:
    static RecControl& shared();
    explicit RecControl(ScreenRecorder& recorder);

    // Places the panel 20 in from the top right of the main screen's free area and shows it.
    void showPanel();

    QString statusText() const;
    QString stopText() const;
    bool pauseShown() const;
    QString pauseTip() const;
    double dotOpacity() const { return dot_; }

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void refresh();
    void stepAside();
    bool staysDuringRecording(const QWidget* w) const;
    void comeBack();

    ScreenRecorder& recorder_;
    QLabel* status_;
    QToolButton* pause_;
    QPushButton* stop_;
    QTimer* pulse_;
    double dot_ = 1.0;
    bool fading_ = true;
    QPoint grab_;
    QList<QPointer<QWidget>> hidden_;
};
