#pragma once
// A capsule toggle chip: tool green with white text when on, a pale green fill with a fainter green
// outline when off. `on` is the caller's value; a click runs the action, which decides what changes.
#include <QAbstractButton>
#include <functional>
#include <optional>

class ParChip : public QAbstractButton {
    Q_OBJECT
public:
    ParChip(const QString& label, std::optional<QString> icon, bool on, const QString& help,
            std::function<void()> action, QWidget* parent = nullptr);

    bool on() const { return on_; }
    void setOn(bool on);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    bool hitButton(const QPoint& pos) const override;

private:
    std::optional<QString> icon_;
    bool on_;
};
