#pragma once
// The tools archive's rows as one painted list: a model over the listed captures and a delegate that
// paints each closed row, so a long archive costs only the rows on screen. The open row is a real
// ArchiveRow placed where the row stands. The list is as tall as its rows: the page scrolls, not it.
// A click on a row opens or closes it; Up and Down move between rows, Return or Space opens one.
#include <QListView>
#include <QUuid>
#include <optional>

#include "core/Capture.h"
#include "texttools/ToolMode.h"

class ArchiveRow;
class FixCounts;

class ArchiveView : public QListView {
    Q_OBJECT
public:
    explicit ArchiveView(FixCounts& counts, QWidget* parent = nullptr);

    // Lists `entries` in `mode`, the row of `open` open.
    void setEntries(const QList<Capture>& entries, ToolMode mode, const std::optional<QUuid>& open);
    int count() const;
    const Capture& capture(int row) const;
    QString headline(int row) const;
    // The fact line; the fix count is worked out here, when a row is first shown or asked about.
    QString facts(int row) const;
    // The open row's widget; null when none of the listed rows is open.
    ArchiveRow* openRow() const { return openRow_; }
    int openIndex() const { return openIndex_; }
    int hoveredRow() const { return hover_; }
    // A row's place and its header's copy button, in the viewport's coordinates.
    QRect rowRect(int row) const;
    QRect copyRect(int row) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // The height of row `row` (its rule included) in a list `width` wide.
    int rowHeight(int row, int width) const;
    // Paints the closed row `row` in `rect` (its rule included).
    void paintRow(QPainter& p, int row, const QRect& rect) const;

signals:
    void toggled(const QUuid& id);
    void reuse(const Capture& capture);
    void remove(const QUuid& id);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    class Model;
    void setHover(int row);

    FixCounts& counts_;
    Model* model_;
    ToolMode mode_ = ToolMode::proofread;
    int openIndex_ = -1;
    ArchiveRow* openRow_ = nullptr;
    int hover_ = -1;
    mutable int hfwWidth_ = -1, hfwHeight_ = 0;
};
