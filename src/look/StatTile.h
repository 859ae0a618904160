#pragma once
// A tile of a large value over a small label, in the card look; fixed when built.
#include <QWidget>

class QLabel;

class StatTile : public QWidget {
    Q_OBJECT
public:
    StatTile(const QString& value, const QString& label, QWidget* parent = nullptr);
    QString value() const;
    QString label() const;

private:
    QLabel* value_;
    QLabel* label_;
};
