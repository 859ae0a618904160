#pragma once
// What the Meetings page and a meeting's page share: the figures they show (minutes, the list's facts
// line, the talk share, a level's fill), a meeting's status as a coloured chip, and a labelled live level.
#include <QColor>
#include <QString>
#include <QVariantAnimation>
#include <QWidget>

class QPushButton;

#include "meetings/Meeting.h"

namespace MeetingFigures {
// seconds / 60 rounded to the nearest whole minute, halves away from zero (29 s is 0, 30 s is 1).
int minutes(double seconds);
// The list's line under a meeting: "3 Mar 2026, 09:00 · 30 min · Zoom · 2 actions"; the app part only
// when the meeting names one.
QString facts(const Meeting& meeting);
// The date in the locale's abbreviated style ("3 Mar 2026", "Mar 3, 2026").
QString shortDate(const QDateTime& when);
// How full a level bar is: the level × 3, at most 1, never below 0.
double levelFill(float level);
// A percentage of a share from 0 to 1, rounded halves away from zero.
int percent(double share);
// The widths of the talk-share bar's two parts, drawn `gap` apart across `width`: the user's part at
// least 2 wide, the other part the rest, never below 0.
struct ShareWidths {
    double you = 0;
    double them = 0;
};
ShareWidths shareWidths(double share, double width, double gap = 2);
// The status word as shown on its chip.
QString statusText(const QString& status);
QColor statusColour(const QString& status);

QColor red();
QColor orange();
QColor grey();

// A filled button: white text and a white symbol on `colour`.
QPushButton* filledButton(const QString& symbol, const QString& text, const QColor& colour);
}  // namespace MeetingFigures

// A meeting's status word as a capsule in its colour.
class StatusChip : public QWidget {
    Q_OBJECT
public:
    explicit StatusChip(const QString& status = {}, QWidget* parent = nullptr);
    void setStatus(const QString& status);
    QString text() const { return MeetingFigures::statusText(status_); }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString status_;
};

// One side's live level: the label in a 40-wide box, then a track filled in the accent colour.
class LevelBar : public QWidget {
    Q_OBJECT
public:
    explicit LevelBar(const QString& label, QWidget* parent = nullptr);
    void setLevel(float level);
    // The fill being drawn, 0 to 1 (it slides to a new level over 0.1 s while on screen).
    double fill() const { return shown_; }
    QSize sizeHint() const override { return QSize(200, 16); }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString label_;
    double shown_ = 0;
    QVariantAnimation slide_;
};

// The bar of who talked how much: the user's part in the accent colour, the other side's in orange.
class TalkShareBar : public QWidget {
    Q_OBJECT
public:
    explicit TalkShareBar(QWidget* parent = nullptr);
    void setShare(double share);
    QSize sizeHint() const override { return QSize(300, 8); }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    double share_ = 0;
};
