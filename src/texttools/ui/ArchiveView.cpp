/*
 * Keeps the archive's entries as plain data and answers the painted list's questions about height,
 * drawing and clicks by row number. `setEntries` replaces everything: it measures each headline,
 * builds a widget for the open entry alone and hands both to the base. Clicks come back as signals
 * carrying an id or a capture, and opening a row takes a new call of `setEntries`.
 */
#include "texttools/ui/ArchiveView.h"

#include "core/RichCopy.h"
#include "texttools/ArchiveText.h"
#include "texttools/ui/ArchiveRow.h"

ArchiveView::ArchiveView(FixCounts& counts, QWidget* parent) : PaintedRows(parent), counts_(counts) {
    connect(this, &PaintedRows::chosen, this, [this](int row) { emit toggled(capture(row).id); });
}

void ArchiveView::setEntries(const QList<Capture>& entries, ToolMode mode, const std::optional<QUuid>& open) {
    mode_ = mode;
    rows_.clear();
    rows_.reserve(size_t(entries.size()));
    int openIndex = -1;
    for (const Capture& c : entries) {
        // An id that is not among the entries leaves the index at -1, and then no row is open.
        if (open && c.id == *open) openIndex = int(rows_.size());
        QString headline = ArchiveHeader::headline(c, mode);
        // Measured before the headline is moved into the row.
        const int advance = ArchiveHeader::advance(headline);
        rows_.push_back(Row{c, std::move(headline), advance, std::nullopt});
    }
    ArchiveRow* openRow = nullptr;
    if (openIndex >= 0) {
        const Capture& c = rows_[size_t(openIndex)].c;
        openRow = new ArchiveRow(c, mode, mode == ToolMode::proofread ? counts_.of(c) : 0);
        const QUuid id = c.id;
        // The handlers hold their own copies of the id and the capture, since the next
        // `setEntries` clears `rows_`.
        connect(openRow, &ArchiveRow::toggled, this, [this, id] { emit toggled(id); });
        connect(openRow, &ArchiveRow::reuse, this, [this, c] { emit reuse(c); });
        connect(openRow, &ArchiveRow::remove, this, [this, id] { emit remove(id); });
    }
    // Comes last, as the overrides below look rows up in `rows_` by index.
    setRows(int(rows_.size()), openIndex, openRow);
}

QString ArchiveView::facts(int row) const {
    const Row& r = rows_[size_t(row)];
    // Kept after the first call; `setEntries` drops it with the row, so it cannot outlive a change
    // of mode.
    if (!r.facts) r.facts = ArchiveText::facts(r.c, mode_, mode_ == ToolMode::proofread ? counts_.of(r.c) : 0);
    return *r.facts;
}

ArchiveRow* ArchiveView::openRow() const { return static_cast<ArchiveRow*>(openWidget()); }

QRect ArchiveView::copyRect(int row) const {
    // The rule above a row is not part of its header, so the top moves down by its height.
    return ArchiveHeader::copyRect(rowRect(row).adjusted(0, ruleAbove(row), 0, 0));
}

int ArchiveView::closedHeight(int row, int width) const {
    return ArchiveHeader::height(rows_[size_t(row)].advance, width);
}

void ArchiveView::paintClosed(QPainter& p, int row, const QRect& rect, bool hover) const {
    const Row& r = rows_[size_t(row)];
    ArchiveHeader::paint(p, rect, mode_, {r.headline, facts(row), ArchiveText::byVoice(r.c.raw)}, false, hover, this);
}

bool ArchiveView::clickedAt(int row, const QPoint& at) {
    // The button counts only in the hovered row, where it is visible. False tells the caller that
    // the click was not used here.
    if (hoveredRow() != row || !copyRect(row).contains(at)) return false;
    RichCopy::copy(capture(row).text);
    return true;
}

QString ArchiveView::toolTipAt(int row, const QPoint& at) const {
    return hoveredRow() == row && copyRect(row).contains(at) ? QStringLiteral("Copy the result") : QString();
}
