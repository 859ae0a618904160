#pragma once
// The how-to guides over the main window: a dimmed backdrop over everything (a click on it closes) and,
// in its middle, a card with the guide's tabs or title, the numbered step markers, one step at a time,
// the tip on the last step and the buttons to go back, forward, on to the next guide or finish. Escape
// closes, Return presses the forward button. It redraws from its HowToCenter on every change and hides
// itself while no guide is open. `HowToButton` is the round question mark that opens a page's guides.
#include <QAbstractButton>
#include <QWidget>

class HowToCenter;
class QLabel;
class QPushButton;
class QVBoxLayout;

class HowToOverlay final : public QWidget {
    Q_OBJECT
public:
    explicit HowToOverlay(HowToCenter& c, QWidget* parent = nullptr);

    // What the card shows now (tests read it as the user would).
    QWidget* card() const { return card_; }
    QStringList tabs() const;
    QString header() const;
    QString caption() const;
    QString stepTitle() const;
    QString stepDetail() const;
    QString tip() const;
    QPushButton* backButton() const { return back_; }
    QPushButton* forwardButton() const { return forward_; }
    QList<QAbstractButton*> markers() const { return markers_; }

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent*) override;
    void timerEvent(QTimerEvent*) override;

private:
    void rebuild();
    void place();

    HowToCenter& c_;
    QWidget* card_ = nullptr;
    QWidget* disc_ = nullptr;
    QList<QAbstractButton*> tabs_;
    QList<QAbstractButton*> markers_;
    QLabel* header_ = nullptr;
    QLabel* caption_ = nullptr;
    QLabel* title_ = nullptr;
    QLabel* detail_ = nullptr;
    QLabel* tip_ = nullptr;
    QPushButton* back_ = nullptr;
    QPushButton* forward_ = nullptr;
    int pulseTimer_ = 0;
    bool pulse_ = false;
};

class HowToButton final : public QAbstractButton {
    Q_OBJECT
public:
    explicit HowToButton(const QStringList& ids, QWidget* parent = nullptr);
    QSize sizeHint() const override { return QSize(30, 30); }
    const QStringList& ids() const { return ids_; }

protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;

private:
    QStringList ids_;
    bool hover_ = false;
};
