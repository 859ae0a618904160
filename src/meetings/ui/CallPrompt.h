#pragma once
// The call prompt: a small card naming the call application with "Take notes" and "Not now", shown
// near the top right of the screen in a floating window that never takes the focus, on every desktop,
// with a soft shadow where a compositor blends one, and over a full-screen window in front.
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>

#include "meetings/CallWatch.h"

class QPushButton;

// The card itself; it knows nothing of meetings, only its name and its two actions.
class CallPrompt : public QWidget {
    Q_OBJECT
public:
    static constexpr int width = 340;
    static constexpr int height = 96;

    // With `shadow`, the window is larger than the card by a margin all round that holds its shadow.
    CallPrompt(const QString& app, std::function<void()> take, std::function<void()> later, QWidget* parent = nullptr,
               bool shadow = false);

    // The room round the card for its shadow (none without one).
    int margin() const { return margin_; }
    // The card's own rectangle inside the window.
    QRect card() const { return rect().adjusted(margin_, margin_, -margin_, -margin_); }

    // "Zoom call started".
    static QString line(const QString& app);
    QPushButton* takeButton() const { return take_; }
    QPushButton* laterButton() const { return later_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int margin_ = 0;
    QPushButton* take_ = nullptr;
    QPushButton* later_ = nullptr;
};

// The card's window as the call watch shows and drops it.
class CallPromptPanel final : public CallPromptView {
public:
    CallPromptPanel() = default;
    ~CallPromptPanel() override;
    void show(const QString& app, std::function<void()> take, std::function<void()> later) override;

    // Where the window goes on a screen whose work area is `visible`: 16 px in from its top right corner.
    static QPoint place(const QRect& visible);
    CallPrompt* card() const { return card_; }

private:
    QPointer<CallPrompt> card_;
};
