#include "correction/ui/MisheardBox.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "text/UnicodeText.h"
#include "correction/ui/BarSymbols.h"
#include "look/Flow.h"
#include "look/TextLook.h"

namespace {
const QColor red(0xE5, 0x48, 0x4D);

void strokeRounded(QWidget* w, double radius, const QColor& colour) {
    QPainter p(w);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(w->rect()).adjusted(0.75, 0.75, -0.75, -0.75), radius, radius);
    p.strokePath(path, QPen(colour, 1.5));
}

// A word's chip: the word and its close mark in red, outlined in red.
class Chip : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override { strokeRounded(this, 7, red); }
};

// A button drawn as its text alone, in the colour given.
void plain(QAbstractButton* button, const QColor& colour) {
    button->setStyleSheet(QStringLiteral("border: none; padding: 0; background: transparent; color: %1;")
                              .arg(colour.name(QColor::HexArgb)));
    button->setCursor(Qt::PointingHandCursor);
}

QIcon xmark(const QColor& colour, int side) {
    QPixmap pixmap(side * 2, side * 2);
    pixmap.setDevicePixelRatio(2);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    BarSymbols::draw(p, BarSymbols::Name::xmark, QRectF(0, 0, side, side), colour);
    return QIcon(pixmap);
}
}  // namespace

QColor MisheardBox::outline() {
    QColor c = red;
    c.setAlphaF(0.7);
    return c;
}

void MisheardBox::paintEvent(QPaintEvent*) { strokeRounded(this, 10, outline()); }

MisheardBox::MisheardBox(QStringList words, QMap<QString, QString> hints, Fix fix, Dismiss dismiss, QWidget* parent)
    : QWidget(parent),
      words_(std::move(words)),
      hints_(std::move(hints)),
      fix_(std::move(fix)),
      dismiss_(std::move(dismiss)) {
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(12, 12, 12, 12);
    col->setSpacing(8);
    auto* header = new QHBoxLayout;
    header->setSpacing(6);
    header->addWidget(new SymbolMark(BarSymbols::Name::exclamationCircle, 12, red, this), 0, Qt::AlignTop);
    auto* head = new QLabel(QStringLiteral("These may have been misheard. Click one to fix it (Parlune learns it), or "
                                           "play your voice to check."),
                            this);
    head->setObjectName(QStringLiteral("misheardHeader"));
    head->setTextFormat(Qt::PlainText);
    head->setWordWrap(true);
    head->setFont(TextLook::font(12, QFont::Medium));
    TextLook::setColor(head, red);
    header->addWidget(head, 1);
    col->addLayout(header);
    auto* chips = new QWidget(this);
    auto* flow = new Flow(8, chips);
    for (const QString& word : words_) {
        auto* chip = new Chip(chips);
        chip->setObjectName(QStringLiteral("chip"));
        auto* row = new QHBoxLayout(chip);
        row->setContentsMargins(10, 4, 10, 4);
        row->setSpacing(4);
        auto* pick = new QPushButton(chipText(word), chip);
        pick->setObjectName(QStringLiteral("misheardChip"));
        pick->setFont(TextLook::font(13, QFont::DemiBold));
        plain(pick, red);
        connect(pick, &QPushButton::clicked, this, [this, word] { edit(word); });
        auto* close = new QToolButton(chip);
        QColor secondary = palette().color(QPalette::WindowText);
        secondary.setAlphaF(0.6);
        const int side = std::max(7, QFontMetrics(TextLook::font(9, QFont::Bold)).capHeight());
        close->setIcon(xmark(secondary, side));
        close->setIconSize(QSize(side, side));
        close->setToolTip(QStringLiteral("It's right"));
        close->setAutoRaise(true);
        plain(close, secondary);
        connect(close, &QToolButton::clicked, this, [this, word] { dismiss_(word); });
        row->addWidget(pick, 0, Qt::AlignVCenter);
        row->addWidget(close, 0, Qt::AlignVCenter);
        flow->addWidget(chip);
        chips_.insert(word, chip);
    }
    col->addWidget(chips);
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
    col->setContentsMargins(14, 14, 14, 14);
    col->setSpacing(8);
    auto* ask = new QLabel(QStringLiteral("What did you say instead of “") + word + QStringLiteral("”?"), popup);
    ask->setTextFormat(Qt::PlainText);
    ask->setFont(TextLook::font(12, QFont::DemiBold));
    col->addWidget(ask);
    auto* field = new QLineEdit(hints_.value(word), popup);
    field->setPlaceholderText(QStringLiteral("e.g. Ollama"));
    field->setFixedWidth(220);
    col->addWidget(field);
    auto* go = new QPushButton(QStringLiteral("Fix and learn"), popup);
    go->setDefault(true);
    auto answered = [field] { return !UnicodeText::trimmedBlanks(field->text()).isEmpty(); };
    go->setEnabled(answered());
    connect(field, &QLineEdit::textChanged, go, [go, answered] { go->setEnabled(answered()); });
    connect(go, &QPushButton::clicked, this, &MisheardBox::confirm);
    connect(field, &QLineEdit::returnPressed, this, &MisheardBox::confirm);
    auto* actions = new QHBoxLayout;
    actions->addStretch(1);
    actions->addWidget(go);
    col->addLayout(actions);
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
