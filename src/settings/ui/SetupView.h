#pragma once
// The first-run setup: seven pages in turn (welcome, microphone, typing, the writing model, a practice
// box, the pill, and the last page's "Start talking"), with Back and Next below them. The microphone and
// typing pages follow the live permission flags and ask for access through `askMic` / `askAX`; `finish`
// runs when the user completes the last page.
#include <QList>
#include <QWidget>
#include <functional>

class LiveState;
class QLabel;
class QPushButton;
class QStackedWidget;

class SetupView : public QWidget {
    Q_OBJECT
public:
    enum Page { welcome, microphone, typing, model, tryIt, pill, done, count };

    SetupView(std::function<void()> finish, int start = 0, LiveState* live = nullptr, QWidget* parent = nullptr);

    int page() const;
    void setPage(int page);
    QWidget* pageWidget(int page) const;
    QPushButton* nextButton() const { return next_; }
    QPushButton* backButton() const { return back_; }

    // What the practice box and the tour's instructions call the talk key now, written as every text writes keys.
    static QString talkName();

signals:
    void askMic();
    void askAX();
    void pageChanged(int page);

private:
    void goNext();
    void refresh();

    std::function<void()> finish_;
    QStackedWidget* stack_;
    QPushButton* back_;
    QPushButton* next_;
    QLabel* dots_;
};
