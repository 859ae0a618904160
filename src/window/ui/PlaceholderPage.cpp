#include "window/ui/PlaceholderPage.h"

#include <QEvent>
#include <QLabel>
#include <QVBoxLayout>

#include "look/TextLook.h"

PlaceholderPage::PlaceholderPage(const QString& name, QWidget* parent) : QWidget(parent), name_(name) {
    setObjectName(QStringLiteral("placeholder"));
    auto* column = new QVBoxLayout(this);
    title_ = new QLabel(name, this);
    title_->setFont(TextLook::font(22, QFont::Bold));
    title_->setAlignment(Qt::AlignCenter);
    TextLook::setColor(title_, TextLook::secondary(this));
    column->addWidget(title_, 0, Qt::AlignCenter);
}

void PlaceholderPage::changeEvent(QEvent* event) {
    if (event->type() == QEvent::PaletteChange) TextLook::setColor(title_, TextLook::secondary(this));
    QWidget::changeEvent(event);
}
