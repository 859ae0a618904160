#include "correction/ui/MisheardBox.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/text/UnicodeText.h"
#include "look/Card.h"
#include "look/Flow.h"
#include "look/TextLook.h"

namespace {
const QColor red(0xE5, 0x48, 0x4D);
}

MisheardBox::MisheardBox(QStringList words, QMap<QString, QString> hints, Fix fix, Dismiss dismiss, QWidget* parent)
    : QWidget(parent),
      words_(std::move(words)),
      hints_(std::move(hints)),
      fix_(std::move(fix)),
      dismiss_(std::move(dismiss)) {
    auto* inner = new QWidget;
    auto* col = new QVBoxLayout(inner);
    col->setContentsMargins(12, 12, 12, 12);
    col->setSpacing(8);
    auto* head = new QLabel(QStringLiteral("These may have been misheard. Click one to fix it (Parlune learns it), or "
                                           "play your voice to check."),
                            inner);
    head->setTextFormat(Qt::PlainText);
    head->setWordWrap(true);
    head->setFont(TextLook::font(12, QFont::DemiBold));
    TextLook::setColor(head, red);
    col->addWidget(head);
    auto* chips = new QWidget(inner);
    auto* flow = new Flow(8, chips);
    for (const QString& word : words_) {
        auto* chip = new QWidget(chips);
        auto* row = new QHBoxLayout(chip);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(0);
        auto* pick = new QPushButton(chipText(word), chip);
        pick->setObjectName(QStringLiteral("misheardChip"));
        connect(pick, &QPushButton::clicked, this, [this, word] { edit(word); });
        auto* close = new QToolButton(chip);
        close->setText(QStringLiteral("×"));
        close->setToolTip(QStringLiteral("It's right"));
        close->setAutoRaise(true);
        connect(close, &QToolButton::clicked, this, [this, word] { dismiss_(word); });
        row->addWidget(pick);
        row->addWidget(close);
        flow->addWidget(chip);
        chips_.insert(word, chip);
    }
    col->addWidget(chips);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Card::wrap(inner, this));
}

QString MisheardBox::chipText(const QString& word) const {
    const auto hint = hints_.constFind(word);
    return hint == hints_.cend() ? word : word + QStringLiteral("  → ") + *hint + u'?';
}

void MisheardBox::edit(const QString& word) {
    if (popup_) popup_->close();
    editing_ = word;
    auto* popup = new QFrame(this, Qt::Popup);
    popup->setAttribute(Qt::WA_DeleteOnClose);
    popup->setFrameShape(QFrame::StyledPanel);
    auto* col = new QVBoxLayout(popup);
    auto* ask = new QLabel(QStringLiteral("What did you say instead of “") + word + QStringLiteral("”?"), popup);
    ask->setTextFormat(Qt::PlainText);
    col->addWidget(ask);
    auto* field = new QLineEdit(hints_.value(word), popup);
    field->setPlaceholderText(QStringLiteral("e.g. Ollama"));
    col->addWidget(field);
    auto* go = new QPushButton(QStringLiteral("Fix and learn"), popup);
    go->setDefault(true);
    auto answered = [field] { return !UnicodeText::trimmedBlanks(field->text()).isEmpty(); };
    go->setEnabled(answered());
    connect(field, &QLineEdit::textChanged, go, [go, answered] { go->setEnabled(answered()); });
    connect(go, &QPushButton::clicked, this, &MisheardBox::confirm);
    connect(field, &QLineEdit::returnPressed, this, &MisheardBox::confirm);
    col->addWidget(go);
    popup_ = popup;
    field_ = field;
    go_ = go;
    popup->adjustSize();
    // Under the chip it asks about.
    const QWidget* chip = chips_.value(word);
    popup->move(chip ? chip->mapToGlobal(QPoint(0, chip->height())) : mapToGlobal(QPoint(0, height())));
    popup->show();
    field->setFocus();
}

QLineEdit* MisheardBox::field() const { return field_; }

void MisheardBox::confirm() {
    if (!field_) return;
    const QString meant = UnicodeText::trimmedBlanks(field_->text());
    if (meant.isEmpty()) return;
    const QString word = editing_;
    popup_->close();
    fix_(word, meant);  // the caller may rebuild (and delete) this box
}
