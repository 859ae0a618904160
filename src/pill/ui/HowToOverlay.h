#pragma once
// The how-to guides over the main window: a dimmed backdrop over everything (a click on it closes) and,
// in its middle, a card with the guide's tabs or title, the numbered step markers, one step at a time,
// the tip on the last step and the buttons to go back, forward, on to the next guide or finish. Escape
// closes, Return presses the forward button. It redraws from its HowToCenter on every change and hides
// itself while no guide is open. The card springs in fading and growing from 0.95, eases out the same way,
// cross-fades its step panel on every move and lets the step's disc breathe; all of it stops while the
// overlay is hidden. `HowToButton` is the round question mark that opens a page's guides.
#include <QAbstractButton>
#include <QPixmap>
#include <QWidget>

#include "look/Motion.h"

class HowToCenter;
class MotionEffect;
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
    QWidget* panel() const { return panel_; }

    // How far the card and backdrop are in (0 gone, 1 fully shown), and the motions under way.
    double presence() const { return presence_.at(); }
    double cardOpacity() const;
    double cardScale() const;
    bool closing() const { return closing_; }
    bool breathing() const { return pulse_.moving(); }
    // The picture of the step that was shown while it fades under the new one (none once it has gone).
    QWidget* leavingPanel() const { return leaving_; }
    bool moving() const { return presence_.moving() || pulse_.moving() || stepFade_.moving(); }

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent*) override;
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;

private:
    void rebuild();
    void place();
    void dropCard();
    void closed();
    void onPresence(double at);
    void onStepFade(double at);

    HowToCenter& c_;
    QWidget* card_ = nullptr;     // the card with room round it for its shadow
    QWidget* surface_ = nullptr;  // the card itself
    MotionEffect* cardMotion_ = nullptr;
    QWidget* disc_ = nullptr;
    QWidget* panel_ = nullptr;
    MotionEffect* panelMotion_ = nullptr;
    QWidget* leaving_ = nullptr;
    QList<QAbstractButton*> tabs_;
    QList<QAbstractButton*> markers_;
    QLabel* header_ = nullptr;
    QLabel* caption_ = nullptr;
    QLabel* title_ = nullptr;
    QLabel* detail_ = nullptr;
    QLabel* tip_ = nullptr;
    QPushButton* back_ = nullptr;
    QPushButton* forward_ = nullptr;
    QString identity_;  // the guide and step the panel shows
    QString shownGuide_;
    int shownStep_ = 0;
    bool closing_ = false;
    Tween presence_;
    Tween pulse_;
    Tween stepFade_;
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
