#pragma once
// A row with a leading group at the left and a trailing group at the right end, each child at its ideal
// size and centred in its line. When the width runs short the leading children wrap onto further lines
// and the trailing group moves under them, still at the right, wrapping too where it is wider than the
// row; the height asked for is the height filled.
#include <QLayout>
#include <QList>

class SplitRow : public QLayout {
public:
    explicit SplitRow(int spacing, QWidget* parent = nullptr);
    ~SplitRow() override;

    void addLeading(QWidget* widget);
    void addTrailing(QWidget* widget);

    void addItem(QLayoutItem* item) override;  // leading
    int count() const override { return int(items_.size()); }
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    void setGeometry(const QRect& rect) override;
    Qt::Orientations expandingDirections() const override { return {}; }

private:
    struct Entry {
        QLayoutItem* item;
        bool trailing;
    };
    // Where each item goes inside `rect`, in the order of `items_`; `height` is the height filled.
    QList<QRect> place(const QRect& rect, int* height) const;
    int gap() const;
    QList<Entry> items_;
};
