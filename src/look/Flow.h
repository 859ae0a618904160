#pragma once
// A wrapping layout: children side by side at their ideal size, left to right, a new line when the next
// one would cross the right edge; lines share a top edge and are as tall as their tallest child. The
// same rule measures and places, so the height asked for is the height filled.
#include <QLayout>
#include <QList>
#include <QRect>
#include <QSize>
#include <optional>

class Flow : public QLayout {
public:
    explicit Flow(double spacing, QWidget* parent = nullptr);
    ~Flow() override;

    // Width used when none is offered.
    static constexpr int defaultWidth = 600;
    // Where children of the given sizes go inside `rect` (the placing pass); also its filled height.
    static QList<QRect> place(const QList<QSize>& sizes, const QRect& rect, double spacing, int* height = nullptr);
    // The measuring pass: `width` wide (or the default when none) and as tall as the lines.
    static QSize measure(const QList<QSize>& sizes, std::optional<int> width, double spacing);

    double gap() const { return spacing_; }

    void addItem(QLayoutItem* item) override;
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
    QList<QSize> ideals() const;
    double spacing_;
    QList<QLayoutItem*> items_;
};
