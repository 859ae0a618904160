#include "look/CopySection.h"

#include <QComboBox>
#include <QHBoxLayout>

#include "core/RichCopy.h"
#include "core/Settings.h"

CopySection::CopySection(QWidget* parent) : SetSection(QStringLiteral("Copying"), parent) {
    auto* pickers = new QWidget;
    auto* group = new QHBoxLayout(pickers);
    group->setContentsMargins(0, 0, 0, 0);
    group->setSpacing(8);
    font_ = new QComboBox(pickers);
    font_->setFixedWidth(150);
    font_->addItems(RichCopy::fonts());
    font_->setAccessibleName(QStringLiteral("Font"));
    size_ = new QComboBox(pickers);
    size_->setFixedWidth(80);
    for (int s : sizes) size_->addItem(QString::number(s) + QStringLiteral(" pt"), s);
    size_->setAccessibleName(QStringLiteral("Size"));
    group->addWidget(font_, 0, Qt::AlignVCenter);
    group->addWidget(size_, 0, Qt::AlignVCenter);
    row_ = new SetRow(QStringLiteral("Copy as email text"), QString(), pickers);
    add(row_);
    refresh();

    connect(font_, &QComboBox::activated, this,
            [this](int index) { Settings::shared().set(QStringLiteral("copyFont"), RichCopy::fonts().value(index)); });
    connect(size_, &QComboBox::activated, this,
            [this](int index) { Settings::shared().set(QStringLiteral("copySize"), size_->itemData(index).toInt()); });
    connect(&Settings::shared(), &Settings::changed, this, [this](const QString& key) {
        if (key == QLatin1String("copyFont") || key == QLatin1String("copySize")) refresh();
    });
}

QString CopySection::description(const QString& font, int size) {
    return QStringLiteral("What you copy from Proofread, Crux, notes and answers pastes in black ") + font +
           QLatin1Char(' ') + QString::number(size) +
           QStringLiteral(
               " pt, so it drops straight into an email. Headings come out bold and lists as bullets. "
               "Words you dictate still take on the style of the box you're typing in.");
}

void CopySection::refresh() {
    const QString font = RichCopy::font();
    const int size = RichCopy::size();
    font_->setCurrentIndex(int(RichCopy::fonts().indexOf(font)));
    // A size the picker does not offer (set elsewhere) shows no choice rather than a wrong one.
    size_->setCurrentIndex(size_->findData(size));
    row_->setDescription(description(font, size));
}
