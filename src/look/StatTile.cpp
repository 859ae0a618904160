#include "look/StatTile.h"

#include <QVBoxLayout>

#include "look/Card.h"
#include "look/PageBits.h"

StatTile::StatTile(const QString& value, const QString& label, QWidget* parent) : QWidget(parent) {
    auto* inner = new QWidget;
    auto* col = new QVBoxLayout(inner);
    col->setContentsMargins(14, 14, 14, 14);
    col->setSpacing(2);
    value_ = PageBits::title(value, 24, inner);
    // The caption wraps, so four tiles side by side fit the smallest window and a larger font.
    label_ = PageBits::label(label, 12, QFont::Normal, PageBits::Tone::secondary, true, inner);
    col->addWidget(value_);
    col->addWidget(label_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Card::wrap(inner, this));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

QString StatTile::value() const { return value_->text(); }
QString StatTile::label() const { return label_->text(); }
