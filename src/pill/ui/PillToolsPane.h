#pragma once
// The Pill tools page: every tool of the pill with its switch, its shortcut and its how-to guide, the
// tour, the card on making shortcuts, the shortcut that opens the pill, and whether a finished tool
// opens its page here. Built afresh each time the page is shown, so every row reads its switch and its
// shortcut again.
#include <QWidget>

#include "pill/PillTools.h"

class QLabel;
class QAbstractButton;
class SmallSwitch;
class ToolKeyRecorder;
class QPushButton;

class PillToolRow final : public QWidget {
    Q_OBJECT
public:
    explicit PillToolRow(const PillTools::Tool& t, QWidget* parent = nullptr);

    const PillTools::Tool& tool() const { return t_; }
    SmallSwitch* toggle() const { return on_; }
    // The shortcut control (none for "talk", which shows the talk key's caps instead).
    ToolKeyRecorder* recorder() const { return recorder_; }
    QWidget* talkCaps() const { return talk_; }
    QPushButton* help() const { return help_; }
    double iconOpacity() const;

protected:
    void showEvent(QShowEvent*) override;
    // Keeps the row as tall as its wrapped description needs at the width it is given.
    void resizeEvent(QResizeEvent* event) override;

private:
    void refresh();

    PillTools::Tool t_;
    QWidget* icon_;
    SmallSwitch* on_;
    ToolKeyRecorder* recorder_ = nullptr;
    QWidget* talk_ = nullptr;
    QPushButton* help_;
};

class PillToolsPane final : public QWidget {
    Q_OBJECT
public:
    explicit PillToolsPane(QWidget* parent = nullptr);

    QList<PillToolRow*> rows() const { return rows_; }
    PillToolRow* row(const QString& id) const;
    SmallSwitch* follow() const { return follow_; }
    ToolKeyRecorder* pillRecorder() const { return pillKey_; }

private:
    QList<PillToolRow*> rows_;
    SmallSwitch* follow_;
    ToolKeyRecorder* pillKey_;
};
