#pragma once
// The notepad's content: a 380 × 540 sheet of lined paper with binder rings along its top, showing the
// page of one day (header, week strip, the day's to-dos and a line for a new one, the talk, backlog and
// clear buttons) or the backlog page (what was not finished on its day), turning between the two like
// the leaf of a top-bound pad. It reads and changes the to-do list and the notepad's model; everything
// that leaves the notepad goes out through the model's actions.
#include <QHash>
#include <QUuid>
#include <QVariantAnimation>
#include <QWidget>
#include <functional>
#include <optional>

#include "look/Motion.h"
#include "todos/TodoStore.h"

class MotionEffect;
class PadButton;
class QLabel;
class QLineEdit;
class QStackedWidget;
class Sheet;
class TickBox;
class TodoLine;
class TodoPadModel;

// One to-do's row: its tick box, its text and, on the day page, the carried tag and the remove button;
// on the backlog page the day tag, the Today button and the day menu.
class TodoRow final : public QWidget {
    Q_OBJECT
public:
    enum class Kind { day, backlog };
    TodoRow(Kind kind, TodoStore& store, QWidget* parent = nullptr);
    // Shows `todo`; `carried` on today's page for a to-do of an earlier day ticked today.
    void set(const Todo& todo, bool carried);
    const QUuid& id() const { return id_; }
    TickBox* tick() const { return tick_; }
    TodoLine* line() const { return line_; }
    PadButton* tag() const { return tag_; }
    PadButton* action() const { return action_; }
    // The backlog row's day menu: Tomorrow, six dates, Remove it.
    QList<QAction*> dayMenuActions() const;

    // Runs a change the row's controls make inside the motion they name (the notepad sets it).
    std::function<void(int ms, const QEasingCurve& curve, const std::function<void()>& change)> within;
    // Comes in growing to its height as it fades in, or goes shrinking away as it fades out; `gone` is
    // called once it has gone. `settle` ends either at once.
    void comeIn(int ms, const QEasingCurve& curve);
    void goOut(int ms, const QEasingCurve& curve, std::function<void()> gone);
    void settle();
    bool moving() const { return presence_.moving(); }
    bool leaving() const { return bool(gone_); }
    double presence() const { return presence_.at(); }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void run(int ms, const QEasingCurve& curve, const std::function<void()>& change);
    void place(double at);

    Kind kind_;
    TodoStore& s_;
    QUuid id_;
    TickBox* tick_;
    TodoLine* line_;
    PadButton* tag_;
    PadButton* action_;  // remove on the day page, Today on the backlog page
    class QToolButton* menu_ = nullptr;
    Tween presence_{1};
    MotionEffect* fade_;
    std::function<void()> gone_;
};

class TodoPadView final : public QWidget {
    Q_OBJECT
public:
    TodoPadView(TodoStore& s, TodoPadModel& m, QWidget* parent = nullptr);

    // Turns to the backlog page (true) or the day page, with the page turn.
    void turn(bool backlog);

    // What is on screen, for tests and the window.
    bool turning() const { return flip_.state() == QAbstractAnimation::Running; }
    QWidget* dayPage() const { return dayPage_; }
    QWidget* backlogPage() const { return backlogPage_; }
    QList<TodoRow*> dayRows() const;
    QList<TodoRow*> backlogRows() const;
    // Rows that are going, still fading out where they stood.
    QList<TodoRow*> leavingRows() const { return dayLeaving_ + backlogLeaving_; }
    // Whether a row or a day of the week strip is still moving.
    bool rowsMoving() const;
    QLineEdit* newLine() const { return newLine_; }
    QWidget* newRow() const { return newRow_; }
    // The seven day cells of the week strip (each with the properties day, selected, today and dot).
    const QList<class QAbstractButton*>& weekCells() const { return cells_; }
    PadButton* badge() const { return badge_; }
    PadButton* talkButton() const { return talk_; }
    PadButton* backlogButton() const { return backlogButton_; }
    PadButton* clearButton() const { return clear_; }
    PadButton* pinButton() const { return pin_; }
    PadButton* allToday() const { return allToday_; }
    PadButton* allTomorrow() const { return allTomorrow_; }
    QLabel* title() const { return title_; }
    QLabel* dateLine() const { return dateLine_; }
    int dayBlankLines() const;
    int backlogBlankLines() const;

protected:
    void paintEvent(QPaintEvent*) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    // Makes the changes `change` makes run inside this motion: the rows that come and go fade, the
    // week strip's selection eases. Changes made outside one just happen.
    void within(int ms, const QEasingCurve& curve, const std::function<void()>& change);
    // Ends every row's and the page turn's motion at its end.
    void settle();
    void endTurn();
    // The round buttons both pages' headers carry.
    PadButton* backButton(QWidget* parent);
    PadButton* closeButton(QWidget* parent);
    void buildDayPage();
    void buildBacklogPage();
    void refresh();
    void refreshDay();
    void refreshBacklog();
    void refreshWeek();
    // Keeps one row per to-do of `items` in `column`, in order, before the widgets after them.
    void syncRows(QHash<QUuid, TodoRow*>& rows, QList<TodoRow*>& order, QList<TodoRow*>& leaving, Sheet* sheet,
                  const QList<Todo>& items, TodoRow::Kind kind, const QString& today);
    void showPage(bool backlog);

    TodoStore& s_;
    TodoPadModel& m_;
    QStackedWidget* pages_;
    QWidget* dayPage_;
    QWidget* backlogPage_;
    // The day page.
    QLabel* title_ = nullptr;
    QLabel* dateLine_ = nullptr;
    PadButton* weekBack_ = nullptr;
    PadButton* weekOn_ = nullptr;
    PadButton* badge_ = nullptr;
    PadButton* pin_ = nullptr;
    QList<class QAbstractButton*> cells_;
    Sheet* daySheet_ = nullptr;
    QWidget* newRow_ = nullptr;
    QLineEdit* newLine_ = nullptr;
    PadButton* talk_ = nullptr;
    PadButton* backlogButton_ = nullptr;
    PadButton* clear_ = nullptr;
    QHash<QUuid, TodoRow*> dayRows_;
    QList<TodoRow*> dayOrder_;
    QList<TodoRow*> dayLeaving_;
    // The backlog page.
    Sheet* backlogSheet_ = nullptr;
    PadButton* allToday_ = nullptr;
    PadButton* allTomorrow_ = nullptr;
    QHash<QUuid, TodoRow*> backlogRows_;
    QList<TodoRow*> backlogOrder_;
    QList<TodoRow*> backlogLeaving_;
    bool backlogWasEmpty_ = true;
    bool refreshing_ = false;
    struct Change {
        int ms;
        QEasingCurve curve;
    };
    std::optional<Change> change_;  // the motion the change under way runs in
    // The page turn: both leaves drawn as pictures while it runs.
    QPixmap from_, to_;
    bool toBacklog_ = false;
    double progress_ = 1;
    QVariantAnimation flip_;
};
