#pragma once
// The header row of a section: a green dot, the title in spaced capitals, an optional count, and room
// for controls at the right end.
#include <QWidget>
#include <optional>

class QLabel;

class SectionHead : public QWidget {
    Q_OBJECT
public:
    SectionHead(const QString& title, std::optional<int> count = std::nullopt, QWidget* trailing = nullptr,
                QWidget* parent = nullptr);

    QLabel* titleLabel() const { return title_; }
    QLabel* countLabel() const { return count_; }  // null without a count
    void setCount(std::optional<int> count);

protected:
    void changeEvent(QEvent* event) override;

private:
    void recolour();
    QLabel* title_;
    QLabel* count_ = nullptr;
};
