#include "look/TabAccessible.h"

#include <QAbstractButton>

TabAccessible::TabAccessible(QAbstractButton* button, std::function<QString()> name, std::function<bool()> selected)
    : QAccessibleWidget(button, QAccessible::PageTab), name_(std::move(name)), selected_(std::move(selected)) {}

QString TabAccessible::text(QAccessible::Text t) const {
    if (t == QAccessible::Name) return name_();
    return QAccessibleWidget::text(t);
}

QAccessible::State TabAccessible::state() const {
    QAccessible::State s = QAccessibleWidget::state();
    s.selectable = true;
    s.selected = selected_();
    return s;
}

QStringList TabAccessible::actionNames() const { return {pressAction()}; }

void TabAccessible::doAction(const QString& name) {
    if (name == pressAction()) static_cast<QAbstractButton*>(widget())->click();
}
