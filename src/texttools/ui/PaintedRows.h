#pragma once
// A list of rows the page paints rather than builds, so a long archive costs only the rows on screen:
// a model of row numbers and a delegate that asks the subclass for each closed row's height and
// drawing. The one open row is a real widget placed where the row stands, below the 1-pt rule that
// lies above every row but the first. The list is as tall as its rows: the page scrolls, not it.
// A click on a closed row, or Return or Space on the current one, opens it; Up and Down move.
#include <QListView>

class PaintedRows : public QListView {
    Q_OBJECT
public:
    explicit PaintedRows(QWidget* parent = nullptr);

    int count() const;
    int openIndex() const { return openIndex_; }
    int hoveredRow() const { return hover_; }
    // A row's place, in the viewport's coordinates.
    QRect rowRect(int row) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // The height of row `row` (its rule included) in a list `width` wide.
    int rowHeight(int row, int width) const;
    // Paints row `row` in `rect` (its rule included); the open row shows only its rule.
    void paintRow(QPainter& p, int row, const QRect& rect) const;

    static constexpr int ruleHeight = 1;
    static int ruleAbove(int row) { return row > 0 ? ruleHeight : 0; }

signals:
    // A closed row was clicked, or the current row chosen with the keyboard.
    void chosen(int row);

protected:
    // Lists `count` rows; row `open` (-1 for none) is shown by `openWidget`, which the list owns from
    // now on. The old open widget goes once the event that asked for the new rows is over.
    void setRows(int count, int open, QWidget* openWidget);
    QWidget* openWidget() const { return openWidget_; }

    virtual int closedHeight(int row, int width) const = 0;
    // `rect` is the row below its rule.
    virtual void paintClosed(QPainter& p, int row, const QRect& rect, bool hover) const = 0;
    // What a screen reader reads for the row.
    virtual QString rowText(int row) const = 0;
    // A click at `at` on closed row `row` that the row handles itself (a button of its own): true
    // when it did, so the row does not open.
    virtual bool clickedAt(int row, const QPoint& at);
    // The tooltip at `at` over closed row `row`; empty for none.
    virtual QString toolTipAt(int row, const QPoint& at) const;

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

    Model* model_;
    int openIndex_ = -1;
    QWidget* openWidget_ = nullptr;
    int hover_ = -1;
    mutable int hfwWidth_ = -1, hfwHeight_ = 0;
};
