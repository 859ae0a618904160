#pragma once
// The first-run setup window: "Set up Parlune", 620 × 560 (less on a screen without the room, its pages
// then scrolling), built once and kept when closed, centred on the primary screen. Finishing the setup sets `setupDone` and closes it. Its pages ask for microphone and
// typing access through `askMic` / `askAX`, for whoever owns those requests to answer.
#include <QObject>
#include <QPointer>

class LiveState;
class QWidget;
class SetupView;

class SetupWindow : public QObject {
    Q_OBJECT
public:
    static constexpr int windowWidth = 620, windowHeight = 560;

    explicit SetupWindow(LiveState* live = nullptr, QObject* parent = nullptr);
    ~SetupWindow() override;

    // Builds the window the first time, then shows it in front (on the screen under the mouse) with the keyboard.
    void show();
    void close();
    // The window and its view; null before the first show().
    QWidget* window() const { return window_; }
    SetupView* view() const { return view_; }

    // Whether setup has been finished (`setupDone`, false when unset).
    static bool done();

signals:
    void askMic();
    void askAX();
    void finished();

private:
    void finish();

    LiveState* live_;
    QPointer<QWidget> window_;
    SetupView* view_ = nullptr;
};
