#pragma once
// Three sections of the Home page: the permission banner (while the microphone or typing is missing),
// the talk card (the talk key's caps and an on-screen talk button) and the steps card (the Sweep and
// Massage switches with the tone chips). They hold no data: they show the live flags and four settings
// and redraw when either changes; their buttons post requests for the controller and return.
#include <QWidget>

class KeyCap;
class LiveState;
class SplitRow;
class OnOffSwitch;
#include <QAbstractButton>
class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;

class PermissionBanner : public QWidget {
    Q_OBJECT
public:
    explicit PermissionBanner(LiveState& live, QWidget* parent = nullptr);
    // Whether it should be on the page at all: unless both are granted.
    static bool wanted(const LiveState& live);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void refresh();
    LiveState& live_;
    SplitRow* items_;
};

class TalkButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit TalkButton(LiveState& live, QWidget* parent = nullptr);
    QSize sizeHint() const override { return QSize(64, 64); }
    // The caption under the button for the live flags.
    static QString caption(bool recording, bool processing);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    LiveState& live_;
    int spin_ = 0;
};

class TalkCard : public QWidget {
    Q_OBJECT
public:
    explicit TalkCard(LiveState& live, QWidget* parent = nullptr);
    QStringList caps() const;
    TalkButton* button() const { return button_; }
    QString caption() const;

private:
    void refresh();
    LiveState& live_;
    QHBoxLayout* capsRow_;
    QList<KeyCap*> caps_;
    TalkButton* button_;
    QLabel* caption_;
};

class StepsCard : public QWidget {
    Q_OBJECT
public:
    explicit StepsCard(QWidget* parent = nullptr);
    OnOffSwitch* sweepSwitch() const { return sweep_; }
    OnOffSwitch* massageSwitch() const { return massage_; }
    QString massageLine() const;
    // The chip of a tone ("polite"), for tests.
    QAbstractButton* chip(const QString& tone) const;
    bool badgeLit(int step) const;

private:
    void refresh();
    OnOffSwitch* sweep_;
    OnOffSwitch* massage_;
    QLabel* line_;
    QWidget* tones_;
    QList<QAbstractButton*> chips_;
    QList<QWidget*> badges_;
};
