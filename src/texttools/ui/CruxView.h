#pragma once
// The Crux panel's content: the header with the word count and a close button, then the working state,
// the crux (TL;DR, key points, to-dos, Copy), or the failure line. 400 wide and as tall as what it shows.
#include <QWidget>
#include <functional>

#include "texttools/CruxModel.h"

class QLabel;
class QPushButton;
class QVBoxLayout;
class VisualEffect;

class CruxView : public QWidget {
    Q_OBJECT
public:
    CruxView(CruxModel& model, std::function<void()> close, QWidget* parent = nullptr);

    // The crux as plain text, as the panel copies it.
    static QString plain(const CruxNotes& notes);

    bool copied() const { return copied_; }
    // The state row's text: the working line, the TL;DR, or the failure line.
    QString stateText() const;
    QString headerText() const;
    QPushButton* copyButton() const { return copy_; }
    QPushButton* closeButton() const { return closeButton_; }
    // 400 wide and as tall as what it shows now.
    QSize fitting();

protected:
    void resizeEvent(QResizeEvent*) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void rebuild();

    CruxModel& m_;
    std::function<void()> close_;
    bool copied_ = false;
    VisualEffect* background_;
    QLabel* count_;
    QPushButton* closeButton_;
    QWidget* state_ = nullptr;
    QVBoxLayout* column_;
    QLabel* stateLabel_ = nullptr;
    QPushButton* copy_ = nullptr;
    QPoint dragFrom_;
};
