#pragma once
// The pieces settings sections are built from. `SetSection`: the title in spaced capitals above a card
// that stacks its rows; `SetRow`: a row title over its wrapping description, then the row's control at
// the right.
#include <QWidget>

class QLabel;
class QVBoxLayout;
class CardBox;

class SetSection : public QWidget {
    Q_OBJECT
public:
    explicit SetSection(const QString& title, QWidget* parent = nullptr);

    // Adds a row (or any content) at the bottom of the card; the section takes ownership.
    void add(QWidget* content);
    QLabel* titleLabel() const { return title_; }
    CardBox* card() const { return card_; }

protected:
    void changeEvent(QEvent* event) override;

private:
    QLabel* title_;
    CardBox* card_;
    QVBoxLayout* stack_;
};

class SetRow : public QWidget {
    Q_OBJECT
public:
    SetRow(const QString& title, const QString& description, QWidget* control = nullptr, QWidget* parent = nullptr);

    void setDescription(const QString& text);
    QLabel* titleLabel() const { return title_; }
    QLabel* descriptionLabel() const { return description_; }

protected:
    void changeEvent(QEvent* event) override;

private:
    QLabel* title_;
    QLabel* description_;
};
