#pragma once
// The tools archive's rows as one painted list: each closed row is drawn as its header, and the open
// row is a real ArchiveRow. A closed row's copy button shows while the pointer is over it.
#include <QUuid>
#include <optional>
#include <vector>

#include "core/Capture.h"
#include "texttools/ToolMode.h"
#include "texttools/ui/PaintedRows.h"

class ArchiveRow;
class FixCounts;

class ArchiveView : public PaintedRows {
    Q_OBJECT
public:
    explicit ArchiveView(FixCounts& counts, QWidget* parent = nullptr);

    // Lists `entries` in `mode`, the row of `open` open.
    void setEntries(const QList<Capture>& entries, ToolMode mode, const std::optional<QUuid>& open);
    const Capture& capture(int row) const { return rows_[size_t(row)].c; }
    QString headline(int row) const { return rows_[size_t(row)].headline; }
    // The fact line; the fix count is worked out here, when a row is first drawn or asked about.
    QString facts(int row) const;
    // The open row's widget; null when none of the listed rows is open.
    ArchiveRow* openRow() const;
    // A closed row's copy button, in the viewport's coordinates.
    QRect copyRect(int row) const;

signals:
    void toggled(const QUuid& id);
    void reuse(const Capture& capture);
    void remove(const QUuid& id);

protected:
    int closedHeight(int row, int width) const override;
    void paintClosed(QPainter& p, int row, const QRect& rect, bool hover) const override;
    QString rowText(int row) const override { return headline(row); }
    bool clickedAt(int row, const QPoint& at) override;
    QString toolTipAt(int row, const QPoint& at) const override;

private:
    struct Row {
        Capture c;
        QString headline;
        int advance;
        mutable std::optional<QString> facts;
    };
    FixCounts& counts_;
    ToolMode mode_ = ToolMode::proofread;
    std::vector<Row> rows_;
};
