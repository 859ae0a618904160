/*
 * Measures and paints the header of an archive entry, and builds the widget that shows one entry
 * opened out. Height, copy button position and drawing share one set of measures and two fonts, so
 * a row that is only painted and the open row's strip come out alike. The headline is cut first,
 * its one-line length is measured, and that length decides between one line and two. The open row
 * stacks the strip, the original, the result and the buttons; Copy acts at once, while the other
 * clicks emit signals and leave the change to the owner.
 */
#include "texttools/ui/ArchiveRow.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QTextLayout>
#include <QToolButton>
#include <QVBoxLayout>
#include <limits>

#include "core/RichCopy.h"
#include "look/Symbol.h"
#include "look/TextLook.h"
#include "texttools/ArchiveText.h"
#include "texttools/ui/ToolColors.h"
#include "texttools/ui/ToolLabels.h"

namespace {

// The result box of an open row: the result on the mode's fill.
class ResultBox final : public QWidget {
public:
    // The label sits 12 in from each side, so the fill painted by this widget shows all round it.
    // Ink and fill are both picked by mode and must be changed together: ivory ink on ivory for
    // crux, white on green otherwise.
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
        // Half a pixel in on each side, so that the outline, 1 wide and centred on the path, stays
        // within the widget and falls on whole pixels.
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

// The header's measures.
constexpr int padX = 14, padY = 11, gap = 12, barWidth = 4, barHeight = 36, copySide = 22, chevronSide = 11;
constexpr int textGap = 3, micGap = 6;

// Built at the first call, as fonts need the application to exist, and then kept. Measuring and
// painting must both take the font from here, or the line count would no longer match what is
// drawn.
const QFont& headlineFont() {
    static const QFont font = TextLook::font(14);
    return font;
}
const QFont& factFont() {
    static const QFont font = TextLook::font(11);
    return font;
}

// The headline's column: the row less its padding, the bar, and the copy button and chevron at the
// right. The copy button's place is kept while it is hidden, so the pointer's coming does not reflow.
int headlineWidth(int width) { return std::max(1, width - 2 * padX - barWidth - copySide - chevronSide - 3 * gap); }

// At least 11, the side of the microphone symbol that can stand on this line.
int factHeight() { return std::max(QFontMetrics(factFont()).height(), 11); }

// `advance` is the headline's length on one line, `width` the whole row's. A row 400 wide leaves
// 400 - 28 - 4 - 22 - 11 - 36 = 299 for the headline, so a length of 299 takes one line and 300
// takes two.
int headlineLines(int advance, int width) { return advance <= headlineWidth(width) ? 1 : 2; }

// At most two lines of `text` in `box`, the second cut short with an ellipsis when more would follow.
void drawTwoLines(QPainter& p, QString text, const QRect& box) {
    // The text layout breaks at a line separator, not at a plain newline. One character replaces
    // one, so positions in the text stay the same.
    text.replace(u'\n', QChar::LineSeparator);
    const QFontMetrics fm(headlineFont());
    QTextLayout layout(text, headlineFont());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine first = layout.createLine();
    if (!first.isValid()) {
        layout.endLayout();
        return;
    }
    first.setLineWidth(box.width());
    first.setPosition(QPointF(0, 0));
    // Where the second line begins, kept for cutting the tail out of the text below.
    const int rest = first.textStart() + first.textLength();
    QTextLine second = layout.createLine();
    if (second.isValid()) {
        second.setLineWidth(box.width());
        second.setPosition(QPointF(0, fm.lineSpacing()));
    }
    layout.endLayout();
    // Text left over after the second line means that line has to be drawn with an ellipsis.
    const bool more = second.isValid() && second.textStart() + second.textLength() < text.size();
    if (!more) {
        layout.draw(&p, box.topLeft());
        return;
    }
    // The layout would draw the second line as it was broken, with no ellipsis, so only the first
    // is taken from it. All that follows is drawn as one string cut to the box, with breaks turned
    // to spaces, as it has a single line to stand on. This drawing uses the painter's own font, so
    // the caller must have set the headline font.
    first.draw(&p, box.topLeft());
    QString tail = text.mid(rest);
    tail.replace(QChar::LineSeparator, u' ');
    p.drawText(QPoint(box.left(), box.top() + fm.lineSpacing() + fm.ascent()),
               fm.elidedText(tail, Qt::ElideRight, box.width()));
}

// The open row's header: painted like a closed row's, a click closes the row.
class HeaderStrip final : public QWidget {
public:
    // Keeps a reference to the texts, not a copy: they belong to the row, which has them ready
    // before it builds the strip. The headline is measured once here, so asking for a height at a
    // new width costs no new measuring.
    HeaderStrip(ArchiveRow* row, ToolMode mode, const ArchiveHeader::Texts& texts)
        : QWidget(row), row_(row), mode_(mode), texts_(texts), advance_(ArchiveHeader::advance(texts.headline)) {
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return ArchiveHeader::height(advance_, width); }
    QSize sizeHint() const override { return QSize(400, heightForWidth(width() > 0 ? width() : 400)); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        ArchiveHeader::paint(p, rect(), mode_, texts_, true, false, this);
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        // A press that slides off the strip before the button comes up does not close the row.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) emit row_->toggled();
    }

private:
    ArchiveRow* row_;
    ToolMode mode_;
    const ArchiveHeader::Texts& texts_;
    int advance_;
};

}  // namespace

namespace ArchiveHeader {

QString headline(const Capture& c, ToolMode mode) {
    QString line = ArchiveText::headline(c, mode);
    // Exactly 180 characters stay whole; 181 or more become the first 180 and an ellipsis.
    if (line.size() > headlineLimit) line = line.left(headlineLimit) + u'…';
    return line;
}

int advance(const QString& headline) {
    // Longer than any column, so a headline with a line break gets two lines at every width.
    if (headline.contains(u'\n')) return std::numeric_limits<int>::max();
    return QFontMetrics(headlineFont()).horizontalAdvance(headline);
}

// The bar sets the least height: 2 * 11 + 36 = 58. With a line spacing of 18 and a fact line of
// 14, one line of headline needs 18 + 3 + 14 = 35 and the row stays at 58; two need 53 and the row
// grows to 75.
int height(int advance, int width) {
    const int text =
        headlineLines(advance, width) * QFontMetrics(headlineFont()).lineSpacing() + textGap + factHeight();
    return 2 * padY + std::max(barHeight, text);
}

// Counted from the right edge, where `right() + 1` is needed because a QRect's right is its last
// pixel. In a header 400 wide starting at 0 the button begins at 400 - 14 - 11 - 12 - 22 = 341,
// which is 12 past the end of the headline's column.
QRect copyRect(const QRect& header) {
    return QRect(header.right() + 1 - padX - chevronSide - gap - copySide, header.top() + padY, copySide, copySide);
}

void paint(QPainter& p, const QRect& header, ToolMode mode, const Texts& texts, bool open, bool hover,
           const QWidget* colours) {
    // The painter is shared with the caller, so its pen, brush, font and hints are put back at the
    // end.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(ToolColors::of(mode).resolve());
    p.drawRoundedRect(QRectF(header.left() + padX, header.top() + padY, barWidth, barHeight), 2, 2);

    const int left = header.left() + padX + barWidth + gap, top = header.top() + padY;
    const int width = headlineWidth(header.width());
    const int lineSpacing = QFontMetrics(headlineFont()).lineSpacing();
    // The same rule as in `height`, so the fact line lands inside the height the row was given.
    const int lines = headlineLines(advance(texts.headline), header.width());
    p.setFont(headlineFont());
    p.setPen(TextLook::primary(colours));
    drawTwoLines(p, texts.headline, QRect(left, top, width, lines * lineSpacing));

    const QColor secondary = TextLook::secondary(colours);
    const QFontMetrics fact(factFont());
    const int factTop = top + lines * lineSpacing + textGap;
    // Room for the microphone is taken off before the facts are cut, so a long line cannot push
    // the symbol out of the column: of 299, 299 - 17 = 282 is left for text.
    const int micRoom = texts.byVoice ? micGap + 11 : 0;
    const QString facts = fact.elidedText(texts.facts, Qt::ElideRight, std::max(1, width - micRoom));
    p.setFont(factFont());
    p.setPen(secondary);
    p.drawText(QPoint(left, factTop + fact.ascent()), facts);
    if (texts.byVoice) {
        // Follows the facts as drawn, after any cut, and not the column's edge.
        const int x = left + fact.horizontalAdvance(facts) + micGap;
        Symbol::draw(p, ToolLabels::iconName(QStringLiteral("mic")),
                     QRect(x, factTop + (fact.height() - 11) / 2, 11, 11), secondary);
    }
    if (hover && !open) {
        const QRect copy = copyRect(header);
        // The symbol is 22 - 4 - 5 = 13 across, while the whole 22 square of `copyRect` takes the
        // click.
        Symbol::draw(p, ToolLabels::iconName(QStringLiteral("doc.on.doc")), copy.adjusted(4, 4, -5, -5), secondary);
    }
    Symbol::draw(p, ToolLabels::iconName(open ? QStringLiteral("chevron.up") : QStringLiteral("chevron.down")),
                 QRect(header.right() + 1 - padX - chevronSide, top + 3, chevronSide, chevronSide),
                 TextLook::tertiary(colours));
    p.restore();
}

}  // namespace ArchiveHeader

// The texts are worked out once from the capture; the strip and the accessors then read the same
// copy, which does not change while the row lives.
ArchiveRow::ArchiveRow(const Capture& c, ToolMode mode, int fixCount, QWidget* parent)
    : QWidget(parent),
      c_(c),
      mode_(mode),
      texts_{ArchiveHeader::headline(c, mode), ArchiveText::facts(c, mode, fixCount), ArchiveText::byVoice(c.raw)} {
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    v->addWidget(new HeaderStrip(this, mode, texts_));
    v->addWidget(expanded());
}

QWidget* ArchiveRow::expanded() {
    auto* part = new QWidget(this);
    auto* v = new QVBoxLayout(part);
    // The 30 at the left is the header's 14 + 4 + 12, so the original and the result start under
    // the headline.
    v->setContentsMargins(30, 0, 30, 14);
    v->setSpacing(10);
    v->addWidget(ToolLabels::caps(QStringLiteral("ORIGINAL"), 10, QFont::DemiBold, 0.6, part));
    QLabel* raw = ToolLabels::label(c_.raw, 13, QFont::Normal, ToolLabels::Tone::secondary, true, part);
    // A long original shows at most its first twelve lines' height, so the result and the buttons
    // stay near.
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
    // Copies the whole result from the row's own capture, not the shortened headline.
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
