#pragma once
// The Translate page's archive as one painted list: a closed row shows the accent bar, the start of
// the source's first line and when, where from and into which language; the open row is the page's
// own widget, put in its place.
#include <vector>

#include "core/Capture.h"
#include "texttools/ui/PaintedRows.h"

class TranslateRows : public PaintedRows {
public:
    explicit TranslateRows(QWidget* parent = nullptr);

    // Lists `entries`; row `open` (-1 for none) is shown by `openWidget`.
    void setEntries(const QList<Capture>& entries, int open, QWidget* openWidget);
    const Capture& capture(int row) const { return rows_[size_t(row)].c; }
    // The source as a closed row shows it: its first line, at most 110 characters of it.
    static QString closedSource(const Capture& c);
    QWidget* openRow() const { return openWidget(); }

protected:
    int closedHeight(int row, int width) const override;
    void paintClosed(QPainter& p, int row, const QRect& rect, bool hover) const override;
    QString rowText(int row) const override { return rows_[size_t(row)].source; }

private:
    struct Row {
        Capture c;
        QString source;
        mutable std::optional<QString> facts;
    };
    QString facts(int row) const;

    std::vector<Row> rows_;
};
