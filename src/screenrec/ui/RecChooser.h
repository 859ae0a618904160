#pragma once
// The small floating panel in which the user picks what to record (a whole display or one window) and
// whether to narrate and to include the computer's sound. A pick hands the choice to the recorder,
// which counts down from 3; the chooser itself records nothing.
#include <QList>
#include <QWidget>
#include <optional>

#include "screenrec/ScreenRecorder.h"

class QLabel;
class QProgressBar;
class QVBoxLayout;

class RecChooser : public QWidget {
    Q_OBJECT
public:
    static RecChooser& shared();
    explicit RecChooser(ScreenRecorder& recorder);

    // Shows the panel centred on the screen under the pointer and loads the lists afresh. Returns at once.
    void showChooser();

    // What the panel offers now, for tests: each row's title and subtitle, the heading over the windows
    // when there is one, and the problem text when the lists failed.
    struct Row {
        QString title, subtitle;
    };
    QList<Row> rows() const;
    bool windowsHeading() const;
    std::optional<QString> problem() const { return problem_; }
    // Picks the row at `index` as a click would.
    void pick(int index);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent*) override;

private:
    void load();
    void rebuild();

    ScreenRecorder& recorder_;
    QList<CaptureDisplay> displays_;
    QList<CaptureWindow> windows_;
    bool loading_ = true;
    std::optional<QString> problem_;
    QWidget* problemCard_;
    QLabel* problemText_;
    QProgressBar* progress_;
    QVBoxLayout* list_;
    QList<RecTarget> targets_;
    QList<Row> rows_;
    QLabel* heading_ = nullptr;
};
