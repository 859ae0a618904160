#pragma once
// A button that switches between pages as a screen reader hears it: a page tab with its name, selected
// while its page is the one shown, pressed by the reader's default action.
#include <QAccessibleWidget>
#include <functional>

class QAbstractButton;

class TabAccessible : public QAccessibleWidget {
public:
    TabAccessible(QAbstractButton* button, std::function<QString()> name, std::function<bool()> selected);
    QString text(QAccessible::Text t) const override;
    QAccessible::State state() const override;
    QStringList actionNames() const override;
    void doAction(const QString& name) override;

private:
    std::function<QString()> name_;
    std::function<bool()> selected_;
};
