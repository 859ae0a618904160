/*
 * Draws the archive's closed rows by hand and feeds PaintedRows what it needs to place them.
 * setEntries copies the captures into rows_ and then hands the row count, the open row and its
 * widget to the base class. closedHeight and paintClosed work from the same constants and fonts,
 * so a change to the layout in one must be made in the other.
 */
#include "texttools/ui/TranslateRows.h"

#include <QPainter>

#include "look/Symbol.h"
#include "look/TextLook.h"
#include "look/Theme.h"
#include "texttools/ArchiveText.h"
#include "texttools/ui/ToolLabels.h"

namespace {

constexpr int pad = 14, gap = 6, lineGap = 4, barWidth = 3, chevronSide = 11;
constexpr int closedSourceLength = 110;

const QFont& sourceFont() {
    static const QFont font = TextLook::font(13);
    return font;
}
const QFont& factFont() {
    static const QFont font = TextLook::font(11);
    return font;
}

}  // namespace

TranslateRows::TranslateRows(QWidget* parent) : PaintedRows(parent) {}

// The cut to 110 characters comes before the search for a line break, so a very long source is not
// scanned whole. A source that begins with a line break gives an empty string.
QString TranslateRows::closedSource(const Capture& c) { return c.raw.left(closedSourceLength).section(u'\n', 0, 0); }

// rows_ is filled before setRows announces the count, so a row number below that count is a valid
// index in the overrides.
void TranslateRows::setEntries(const QList<Capture>& entries, int open, QWidget* openWidget) {
    rows_.clear();
    rows_.reserve(size_t(entries.size()));
    for (const Capture& c : entries) rows_.push_back(Row{c, closedSource(c), std::nullopt});
    setRows(int(rows_.size()), open, openWidget);
}

// Built the first time a row's facts are asked for and kept in the mutable field until setEntries
// replaces the rows. A capture without a translation language ends in the bare separator.
QString TranslateRows::facts(int row) const {
    const Row& r = rows_[size_t(row)];
    if (!r.facts)
        r.facts = ArchiveText::when(r.c.at) + QStringLiteral(" · ") + r.c.app + QStringLiteral(" · ") +
                  r.c.translationLang.value_or(QString());
    return *r.facts;
}

int TranslateRows::closedHeight(int, int) const {
    return 2 * pad + QFontMetrics(sourceFont()).height() + lineGap + QFontMetrics(factFont()).height();
}

void TranslateRows::paintClosed(QPainter& p, int row, const QRect& rect, bool) const {
    const QFontMetrics source(sourceFont()), fact(factFont());
    const int left = rect.left() + pad, top = rect.top() + pad;
    const int textHeight = source.height() + lineGap + fact.height();
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Theme::accent().resolve());
    p.drawRoundedRect(QRectF(left, top, barWidth, textHeight), 1.5, 1.5);

    const int textLeft = left + barWidth + gap;
    // QRect::right() is left + width - 1, hence the + 1. For a rect at 0 that is 300 wide, the
    // chevron starts at 299 + 1 - 14 - 11 = 275, the text at 14 + 3 + 6 = 23, and the text gets
    // 275 - 6 - 23 = 246.
    const int chevronLeft = rect.right() + 1 - pad - chevronSide;
    const int width = std::max(1, chevronLeft - gap - textLeft);
    p.setFont(sourceFont());
    p.setPen(TextLook::primary(this));
    p.drawText(QPoint(textLeft, top + source.ascent()),
               source.elidedText(rows_[size_t(row)].source, Qt::ElideRight, width));
    const QColor secondary = TextLook::secondary(this);
    p.setFont(factFont());
    p.setPen(secondary);
    p.drawText(QPoint(textLeft, top + source.height() + lineGap + fact.ascent()),
               fact.elidedText(facts(row), Qt::ElideRight, width));
    Symbol::draw(p, ToolLabels::iconName(QStringLiteral("chevron.down")),
                 QRect(chevronLeft, top, chevronSide, chevronSide), secondary);
    p.restore();
}
