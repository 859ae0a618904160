#pragma once
// The Settings page's switches for what Parlune reads round the user's words (the box being typed in,
// the window being dictated into and its scan pulse, highlighted words), with the Mirror's score, and the
// word swaps the user refused, with Reset. The switches write their settings at once; the score and the
// kept swaps are read again whenever the section redraws.
#include "look/SetSection.h"

class QPushButton;
class SmallSwitch;
class KeepStore;
class MirrorStats;

class ContextSection final : public SetSection {
    Q_OBJECT
public:
    explicit ContextSection(QWidget* parent = nullptr);
    // The section over other stores (tests).
    ContextSection(KeepStore& kept, MirrorStats& mirror, QWidget* parent = nullptr);

    SmallSwitch* toggle(const QString& key) const;
    QPushButton* reset() const { return reset_; }
    QString mirrorText() const;
    QString keptText() const;

    // The Mirror row's description for a total of `total` words caught and a streak of `streak` days.
    static QString mirrorDetail(int total, int streak);
    // The kept-words line for `entries` stored entries (two per refused swap).
    static QString keptLine(qsizetype entries);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refresh();

    KeepStore& kept_;
    MirrorStats& mirror_;
    QList<QPair<QString, SmallSwitch*>> switches_;
    SetRow* mirrorRow_ = nullptr;
    SetRow* keptRow_ = nullptr;
    QPushButton* reset_;
};
