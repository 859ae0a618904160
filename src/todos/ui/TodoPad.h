#pragma once
// The to-do notepad's window: a small floating panel on every desktop, above other windows unless
// unpinned, that takes the keyboard when the user clicks into it. It is made on the first open and then
// only hidden; its place survives in the settings, and a dictation made into it files its words as to-dos.
#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>
#include <optional>

#include "platform/Apps.h"
#include "todos/TodoPadModel.h"

class TodoPadView;

class TodoPad final : public QObject {
    Q_OBJECT
public:
    static constexpr int width = 380, height = 540;

    static TodoPad& shared();
    TodoPad();
    ~TodoPad() override;

    TodoPadModel& model() { return model_; }

    // Shows the notepad on today's page; with `activate` it takes the focus from the application in front,
    // which gets it back when the notepad closes.
    void open(const QString& keyName, bool activate);
    // A dictation made while the notepad is the active window: its lines go on the page shown when that is
    // a later day, else on today's. True when at least one to-do was added.
    bool take(const QString& text);
    struct GiveWay {
        bool closed = false;
        std::optional<RunningApp> previous;
    };
    // Hides the notepad when it stands on the screen under the pointer, so the pill's menu can open there.
    GiveWay giveWayToMenu();

    // The window, once made (tests).
    QWidget* panel() const { return panel_.data(); }
    TodoPadView* view() const { return view_; }

    // The text form of a frame in the settings ("{{x, y}, {w, h}}"), and back; none when it does not read.
    static QString frameText(const QRect& frame);
    static std::optional<QRect> frameFrom(const QString& text);
    // Where the notepad goes: the saved place when it still lies on a screen, else the bottom right of the
    // work area of the screen under the pointer.
    static std::optional<QRect> place(const std::optional<QRect>& saved, const QList<QRect>& workAreas,
                                      std::optional<int> underPointer);

private:
    void make();
    void close();
    void pin(bool on);
    void applyLevel(bool onTop);

    TodoPadModel model_;
    QPointer<QWidget> panel_;
    TodoPadView* view_ = nullptr;
    std::optional<RunningApp> previous_;
};
