#include "look/SetSection.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "look/Card.h"
#include "look/TextLook.h"

SetSection::SetSection(const QString& title, QWidget* parent) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    title_ = new QLabel(title.toUpper(), this);
    title_->setFont(TextLook::caps(11, QFont::DemiBold));
    TextLook::setColor(title_, TextLook::secondary(this));
    column->addWidget(title_);
    auto* content = new QWidget;
    stack_ = new QVBoxLayout(content);
    stack_->setContentsMargins(0, 0, 0, 0);
    stack_->setSpacing(0);
    card_ = Card::wrap(content, this);
    column->addWidget(card_);
}

void SetSection::add(QWidget* content) { stack_->addWidget(content); }

void SetSection::changeEvent(QEvent* event) {
    if (event->type() == QEvent::PaletteChange) TextLook::setColor(title_, TextLook::secondary(this));
    QWidget::changeEvent(event);
}

SetRow::SetRow(const QString& title, const QString& description, QWidget* control, QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 12, 16, 12);
    row->setSpacing(16);
    auto* words = new QVBoxLayout;
    words->setSpacing(2);
    title_ = new QLabel(title, this);
    title_->setFont(TextLook::font(14, QFont::DemiBold));
    description_ = new QLabel(description, this);
    description_->setFont(TextLook::font(12));
    description_->setWordWrap(true);
    TextLook::setColor(description_, TextLook::secondary(this));
    words->addWidget(title_);
    words->addWidget(description_);
    row->addLayout(words, 1);
    if (control) row->addWidget(control, 0, Qt::AlignVCenter);
}

void SetRow::setDescription(const QString& text) { description_->setText(text); }

void SetRow::changeEvent(QEvent* event) {
    if (event->type() == QEvent::PaletteChange) TextLook::setColor(description_, TextLook::secondary(this));
    QWidget::changeEvent(event);
}
