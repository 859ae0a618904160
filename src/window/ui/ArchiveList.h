#pragma once
// The archive under the Home page: day labels, and per day a card of capture rows. Closed rows are
// painted, not built: 10,000 captures cost a list of heights, not 10,000 widgets. The one open row is a
// real widget (its line and the capture's editor) placed where the row stands. Rows show the copy of
// the capture the archive holds at each redraw.
#include <QHash>
#include <QList>
#include <QPointer>
#include <QUuid>
#include <QWidget>
#include <optional>

#include "core/Capture.h"
#include "vocabulary/VocabStore.h"
#include "vocabulary/WordUses.h"
#include "window/HomeArchive.h"
#include "window/ui/CaptureRow.h"

class CaptureStore;
class LiveState;
class WordStore;

class ArchiveList : public QWidget {
    Q_OBJECT
public:
    ArchiveList(CaptureStore& store, WordStore& words, LiveState& live, QWidget* parent = nullptr);

    void setQuery(const QString& query);
    const std::optional<QUuid>& expanded() const { return expanded_; }
    // Opens the row of `id`, or closes it when it is the open one.
    void toggle(const QUuid& id);
    // The open row's widget; null when none is open or it is not listed.
    CaptureRow* openRow() const { return open_; }

    // What is listed, for the page and for tests.
    int groupCount() const;
    QStringList labels() const;
    QList<QUuid> listed() const;
    // Where the row of `id` stands (its line), in this widget's coordinates; empty when not listed.
    QRect rowRect(const QUuid& id) const;
    QRect copyButtonRect(const QUuid& id) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

signals:
    // The listed rows changed (the page picks its notice from it).
    void listChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Item {
        enum Kind { heading, row } kind;
        QString text;            // a heading's label
        qsizetype capture = -1;  // position in the archive
        bool first = false, last = false;
        int chars = 0, breaks = 0;  // the body's length (up to 600) and line breaks, counted once
        int y = 0, h = 0;
    };
    void rebuild();
    void relayout();
    int rowHeight(const Item& item, int width) const;
    void placeOpenRow();
    int itemAt(int y) const;
    // The closed row's capture at item `index`; none for a heading, the open row or nothing.
    std::optional<QUuid> closedRowAt(int index) const;
    // Whether `at` is on the copy button and the item at `index` shows it.
    bool onShownCopy(int index, const QPoint& at) const;
    void paintRow(QPainter& p, const Item& item, const QRect& rect, bool hovered) const;
    void storeChanged();
    std::optional<HomeArchive::Days> days_;

    struct FontSizes {
        double averageWidth;
        int bodyLine, factHeight, timeHeight, labelHeight;
    };
    FontSizes metrics_;
    CaptureStore& store_;
    WordStore& words_;
    LiveState& live_;
    QString query_;
    QList<Item> items_;
    int height_ = 0;
    int laidOutWidth_ = -1;
    std::optional<QUuid> expanded_;
    std::optional<QUuid> firstId_;
    QPointer<CaptureRow> open_;
    int hover_ = -1;
    struct Press {
        QUuid row;
        bool onCopy = false;
    };
    std::optional<Press> pressed_;  // the left press that a release on the same row makes a tap
    // The practised-word marks of the rows painted so far and the use counts they came from, until the
    // archive or the word list changes: a use count reads the whole archive.
    void dropMarks();
    mutable std::optional<WordUses> uses_;
    mutable QHash<QUuid, QList<WordMark>> practised_;
};
