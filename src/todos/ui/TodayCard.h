#pragma once
// The tool tray's one-line card of how today's to-do page stands: how many are left, all done, or nothing
// written yet, and how many unfinished to-dos wait in the backlog. A click anywhere opens the notepad.
#include <QVariantAnimation>
#include <QWidget>
#include <functional>

class TodoStore;

class TodayCard final : public QWidget {
    Q_OBJECT
public:
    static constexpr int width = 340, height = 44;

    TodayCard(TodoStore& s, std::function<void()> open, QWidget* parent = nullptr);

    // The texts drawn now (tests): the status badge and the backlog badge (empty when it is not shown).
    QString statusText() const;
    QString backlogText() const;
    QString dateText() const;
    bool hovered() const { return hover_; }
    // How lit the card is (0 at rest, 1 hovered) and whether it is still easing there.
    double lit() const { return lit_; }
    bool easing() const { return ease_.state() == QAbstractAnimation::Running; }

protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void setHover(bool on);

    TodoStore& s_;
    std::function<void()> open_;
    bool hover_ = false;
    double lit_ = 0;  // 0 at rest … 1 hovered, eased
    QVariantAnimation ease_;
};
