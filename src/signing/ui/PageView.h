#pragma once
// One page of the open PDF with the signature's place on it: a click puts the signature there, a drag
// moves it, and its bottom-right corner resizes it (keeping its shape). The place is kept in page points.
#include <QImage>
#include <QRectF>
#include <QSizeF>
#include <QWidget>
#include <optional>

class PageView : public QWidget {
    Q_OBJECT
public:
    explicit PageView(QWidget* parent = nullptr);

    // The page as rendered, its size in points, and the signature picture to place.
    void setPage(const QImage& page, const QSizeF& points);
    void setStamp(const QImage& stamp);
    const std::optional<QRectF>& place() const { return place_; }
    void setPlace(const std::optional<QRectF>& place);
    // Where a click at `at` (widget pixels) puts the signature, centred there, in points.
    QRectF placeAt(const QPointF& at) const;

    QSize sizeHint() const override;

signals:
    void placed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    double scale() const;  // widget pixels per point
    QRectF toWidget(const QRectF& points) const;
    QRectF clamp(QRectF points) const;

    QImage page_;
    QSizeF points_;
    QImage stamp_;
    std::optional<QRectF> place_;
    enum class Drag { none, move, resize } drag_ = Drag::none;
    QPointF grab_;
};
