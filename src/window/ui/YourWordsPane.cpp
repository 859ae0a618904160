#include "window/ui/YourWordsPane.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/Settings.h"
#include "look/Card.h"
#include "look/PageBits.h"
#include "look/Segmented.h"
#include "window/WordRows.h"
#include "window/ui/PlaceholderPage.h"

namespace {

YourWordsPane::Builder& growBuilder() {
    static YourWordsPane::Builder builder;
    return builder;
}

}  // namespace

// ---- Words it knows

WordsPane::WordsPane(WordStore& store, bool embedded, QWidget* parent) : QWidget(parent), store_(store) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* page = new QWidget;
    QVBoxLayout* col = PageBits::column(page, QMargins(36, embedded ? 18 : 40, 36, 36), 18);
    if (!embedded) col->addWidget(PageBits::title(QStringLiteral("Your words"), 32));
    col->addWidget(PageBits::label(QStringLiteral("Names, places and jargon Parlune listens for, and what it has "
                                                  "wrongly typed for them before. It learns more every time you use "
                                                  "Remember my fixes."),
                                   13, QFont::Normal, PageBits::Tone::secondary, true));
    auto* addRow = new QWidget;
    auto* addLayout = new QHBoxLayout(addRow);
    addLayout->setContentsMargins(0, 0, 0, 0);
    addLayout->setSpacing(10);
    newWord_ = new QLineEdit(addRow);
    newWord_->setPlaceholderText(QStringLiteral("Right spelling, e.g. Quorbital"));
    newWord_->setAccessibleName(QStringLiteral("Right spelling"));
    heardAs_ = new QLineEdit(addRow);
    heardAs_->setPlaceholderText(QStringLiteral("It typed (optional), e.g. core bottle"));
    heardAs_->setAccessibleName(QStringLiteral("It typed"));
    add_ = new QPushButton(QStringLiteral("Add word"), addRow);
    add_->setAutoDefault(false);
    addLayout->addWidget(newWord_, 1);
    addLayout->addWidget(heardAs_, 1);
    addLayout->addWidget(add_);
    col->addWidget(PageBits::card(addRow, 16));
    auto* listInner = new QWidget;
    list_ = new QVBoxLayout(listInner);
    list_->setContentsMargins(0, 0, 0, 0);
    list_->setSpacing(0);
    col->addWidget(Card::wrap(listInner));
    col->addStretch(1);
    outer->addWidget(PageBits::scrolling(page, this));

    connect(newWord_, &QLineEdit::textChanged, this,
            [this](const QString& text) { add_->setEnabled(WordRows::canAdd(text)); });
    connect(add_, &QPushButton::clicked, this, &WordsPane::add);
    add_->setEnabled(false);
    reload();
}

void WordsPane::add() {
    if (!WordRows::canAdd(newWord_->text())) return;
    // The store trims and judges the word; a refused one simply does not appear.
    store_.teach(newWord_->text(), heardAs_->text());
    newWord_->clear();
    heardAs_->clear();
    reload();
}

void WordsPane::remove(const QString& spelling) {
    store_.remove(spelling);
    reload();
}

void WordsPane::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    reload();
}

void WordsPane::reload() {
    words_ = store_.words();
    while (QLayoutItem* item = list_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    bool first = true;
    for (const Word& word : WordRows::sorted(words_)) {
        if (!first) list_->addWidget(PageBits::rule());
        first = false;
        auto* row = new QWidget;
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(16, 11, 16, 11);
        QLabel* spelling = PageBits::label(word.word, 14, QFont::DemiBold, PageBits::Tone::primary, false, row);
        spelling->setObjectName(QStringLiteral("spelling"));
        layout->addWidget(spelling);
        layout->addStretch(1);
        const QString heard = WordRows::heardLine(word);
        if (!heard.isEmpty()) {
            QLabel* line = PageBits::label(heard, 12, QFont::Normal, PageBits::Tone::secondary, false, row);
            line->setObjectName(QStringLiteral("heard"));
            line->setMaximumWidth(420);
            line->setText(line->fontMetrics().elidedText(heard, Qt::ElideRight, 420));
            line->setToolTip(PageBits::plainTip(heard));
            layout->addWidget(line);
        }
        auto* remove = new QToolButton(row);
        remove->setText(QStringLiteral("×"));
        remove->setAutoRaise(true);
        remove->setToolTip(QStringLiteral("Remove"));
        remove->setAccessibleName(QStringLiteral("Remove"));
        const QString spellingText = word.word;
        connect(remove, &QToolButton::clicked, this, [this, spellingText] { this->remove(spellingText); });
        layout->addWidget(remove);
        list_->addWidget(row);
    }
}

QList<QPair<QString, QString>> WordsPane::rows() const {
    QList<QPair<QString, QString>> out;
    for (const Word& word : WordRows::sorted(words_)) out << qMakePair(word.word, WordRows::heardLine(word));
    return out;
}

// ---- The page

YourWordsPane::YourWordsPane(QWidget* parent) : YourWordsPane(WordStore::shared(), parent) {}

YourWordsPane::YourWordsPane(WordStore& store, QWidget* parent) : QWidget(parent), store_(store) {
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);
    auto* header = new QWidget(this);
    QVBoxLayout* col = PageBits::column(header, QMargins(36, 48, 36, 0), 12);
    col->addWidget(PageBits::title(QStringLiteral("Your words"), 32));
    col->addWidget(PageBits::label(
        QStringLiteral("The names, places and jargon Parlune has learned from you, and new words to grow your "
                       "language. All worked out on this computer from your own words."),
        13, QFont::Normal, PageBits::Tone::secondary, true));
    auto* switchRow = new QHBoxLayout;
    switchRow->setSpacing(0);
    tabs_ = new QButtonGroup(this);
    const QString tab = Settings::shared().string(QStringLiteral("yourWordsTab"), QStringLiteral("known"));
    for (auto [text, value] : {std::pair{"Words it knows", "known"}, {"Grow your language", "grow"}}) {
        auto* segment = new SegmentTab(QString::fromUtf8(text), header);
        segment->setObjectName(QString::fromLatin1(value));
        segment->setChecked(tab == QLatin1String(value));
        tabs_->addButton(segment);
        switchRow->addWidget(segment);
    }
    tabs_->setExclusive(false);  // an unknown stored tab selects no segment
    Segmented::style(tabs_->buttons());
    switchRow->addStretch(1);
    col->addLayout(switchRow);
    layout_->addWidget(header);
    connect(tabs_, &QButtonGroup::buttonClicked, this, [this](QAbstractButton* button) {
        for (QAbstractButton* b : tabs_->buttons()) b->setChecked(b == button);
        Settings::shared().set(QStringLiteral("yourWordsTab"), button->objectName());
        showTab(button->objectName());
    });
    showTab(tab);
}

void YourWordsPane::showTab(const QString& tab) {
    delete content_;
    if (tab == u"known")
        content_ = new WordsPane(store_, true, this);
    else if (growBuilder())
        content_ = growBuilder()(this);
    else
        content_ = new PlaceholderPage(QStringLiteral("Grow your language"), this);
    layout_->addWidget(content_, 1);
}

void YourWordsPane::setGrowPage(Builder builder) { growBuilder() = std::move(builder); }
