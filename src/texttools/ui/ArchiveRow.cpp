#include "texttools/ui/ArchiveRow.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/RichCopy.h"
#include "look/Symbol.h"
#include "look/TextLook.h"
#include "texttools/ArchiveText.h"
#include "texttools/ui/ToolColors.h"
#include "texttools/ui/ToolLabels.h"

namespace {

class ModeBar final : public QWidget {
public:
    ModeBar(ToolMode mode, QWidget* parent) : QWidget(parent), mode_(mode) { setFixedSize(4, 36); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(ToolColors::of(mode_).resolve());
        p.drawRoundedRect(QRectF(rect()), 2, 2);
    }

private:
    ToolMode mode_;
};

// The result box of an open row: the result on the mode's fill.
class ResultBox final : public QWidget {
public:
    ResultBox(const QString& text, ToolMode mode, QWidget* parent) : QWidget(parent), mode_(mode) {
        auto* v = new QVBoxLayout(this);
        v->setContentsMargins(12, 12, 12, 12);
        const bool crux = mode == ToolMode::crux;
        QLabel* label = ToolLabels::coloured(text, 14, QFont::Normal,
                                             crux ? ToolColors::ivoryInk().resolve() : QColor(Qt::white), true, this);
        ToolLabels::selectable(label);
        v->addWidget(label);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const bool crux = mode_ == ToolMode::crux;
        p.setPen(crux ? QPen(ToolColors::ivoryEdge().resolve(), 1) : Qt::NoPen);
        p.setBrush(crux ? ToolColors::ivory().resolve() : ToolColors::green().resolve());
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    }

private:
    ToolMode mode_;
};

QToolButton* iconButton(const QString& symbol, const QString& tip, QWidget* parent) {
    auto* b = new QToolButton(parent);
    b->setAutoRaise(true);
    b->setIcon(Symbol::icon(ToolLabels::iconName(symbol)));
    b->setIconSize(QSize(13, 13));
    b->setToolTip(tip);
    b->setAccessibleName(tip);
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

QPushButton* small(const QString& text, const QString& symbol, QWidget* parent) {
    auto* b = new QPushButton(Symbol::icon(ToolLabels::iconName(symbol)), text, parent);
    b->setFont(TextLook::font(11));
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

}  // namespace

ArchiveRow::ArchiveRow(const Capture& c, ToolMode mode, bool open, int fixCount, QWidget* parent)
    : QWidget(parent), c_(c), mode_(mode), open_(open) {
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);

    header_ = new QWidget(this);
    header_->setCursor(Qt::PointingHandCursor);
    header_->setAttribute(Qt::WA_Hover);
    header_->installEventFilter(this);
    auto* h = new QHBoxLayout(header_);
    h->setContentsMargins(14, 11, 14, 11);
    h->setSpacing(12);
    h->addWidget(new ModeBar(mode, header_), 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(3);
    // A long result would be laid out whole only to show two lines of it.
    QString line = ArchiveText::headline(c, mode);
    if (line.size() > headlineLimit) line = line.left(headlineLimit) + u'…';
    headline_ = ToolLabels::label(line, 14, QFont::Normal, ToolLabels::Tone::primary, true, header_);
    headline_->setMaximumHeight(2 * headline_->fontMetrics().lineSpacing());
    headline_->setAttribute(Qt::WA_TransparentForMouseEvents);
    texts->addWidget(headline_);
    auto* factRow = new QHBoxLayout;
    factRow->setSpacing(6);
    facts_ = ToolLabels::label(ArchiveText::facts(c, mode, fixCount), 11, QFont::Normal, ToolLabels::Tone::secondary,
                               false, header_);
    facts_->setAttribute(Qt::WA_TransparentForMouseEvents);
    factRow->addWidget(facts_);
    if (ArchiveText::byVoice(c.raw))
        factRow->addWidget(ToolLabels::symbol(QStringLiteral("mic"), 11, TextLook::secondary(this), header_));
    factRow->addStretch(1);
    texts->addLayout(factRow);
    h->addLayout(texts, 1);
    hoverCopy_ = iconButton(QStringLiteral("doc.on.doc"), QStringLiteral("Copy the result"), header_);
    hoverCopy_->hide();
    connect(hoverCopy_, &QToolButton::clicked, this, [this] { RichCopy::copy(c_.text); });
    h->addWidget(hoverCopy_, 0, Qt::AlignTop);
    auto* chevron = ToolLabels::symbol(open ? QStringLiteral("chevron.up") : QStringLiteral("chevron.down"), 11,
                                       TextLook::tertiary(this), header_);
    chevron->setContentsMargins(0, 3, 0, 0);
    h->addWidget(chevron, 0, Qt::AlignTop);
    v->addWidget(header_);
    if (open) v->addWidget(expanded());
}

QWidget* ArchiveRow::expanded() {
    auto* part = new QWidget(this);
    auto* v = new QVBoxLayout(part);
    v->setContentsMargins(30, 0, 30, 14);
    v->setSpacing(10);
    v->addWidget(ToolLabels::caps(QStringLiteral("ORIGINAL"), 10, QFont::DemiBold, 0.6, part));
    QLabel* raw = ToolLabels::label(c_.raw, 13, QFont::Normal, ToolLabels::Tone::secondary, true, part);
    raw->setMaximumHeight(12 * raw->fontMetrics().lineSpacing());
    ToolLabels::selectable(raw);
    v->addWidget(raw);
    QLabel* caption = ToolLabels::caps(mode_ == ToolMode::crux ? QStringLiteral("CRUX") : QStringLiteral("PROOFREAD"),
                                       10, QFont::DemiBold, 0.6, part);
    TextLook::setColor(caption, ToolColors::of(mode_).resolve());
    v->addWidget(caption);
    v->addWidget(new ResultBox(c_.text, mode_, part));
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    QPushButton* copy = small(QStringLiteral("Copy"), QStringLiteral("doc.on.doc"), part);
    connect(copy, &QPushButton::clicked, this, [this] { RichCopy::copy(c_.text); });
    buttons->addWidget(copy);
    QPushButton* load = small(QStringLiteral("Load the original"), QStringLiteral("arrow.up"), part);
    connect(load, &QPushButton::clicked, this, &ArchiveRow::reuse);
    buttons->addWidget(load);
    buttons->addStretch(1);
    QToolButton* trash = iconButton(QStringLiteral("trash"), QStringLiteral("Delete"), part);
    connect(trash, &QToolButton::clicked, this, &ArchiveRow::remove);
    buttons->addWidget(trash);
    v->addLayout(buttons);
    return part;
}

QString ArchiveRow::headline() const { return headline_->text(); }
QString ArchiveRow::facts() const { return facts_->text(); }

void ArchiveRow::setHover(bool hover) {
    hover_ = hover;
    hoverCopy_->setVisible(hover_ && !open_);
}

bool ArchiveRow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == header_) {
        switch (event->type()) {
            case QEvent::Enter:
            case QEvent::HoverEnter:
                setHover(true);
                break;
            case QEvent::Leave:
            case QEvent::HoverLeave:
                setHover(false);
                break;
            case QEvent::MouseButtonRelease:
                if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) emit toggled();
                return true;
            default:
                break;
        }
    }
    return QWidget::eventFilter(watched, event);
}
