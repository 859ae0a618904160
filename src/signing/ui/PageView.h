#pragma once
// One page of the open PDF with the marks placed on the document: a click on the paper puts the chosen
// mark there, a click on a mark selects it, a drag moves it, and its bottom-right corner resizes it
// (keeping its shape); Delete takes the selected mark off. Marks on other pages are kept while this
// one is shown. Places are kept in page points.
#include <QImage>
#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QWidget>
#include <optional>

#include "signing/Signer.h"

class PageView : public QWidget {
    Q_OBJECT
public:
    struct Mark {
        Signer::Placed placed;
        QImage picture;
    };

    explicit PageView(QWidget* parent = nullptr);

    // Shows page `index` as rendered, with its size in points. A new document clears the marks.
    void setPage(const QImage& page, const QSizeF& points, int index = 0);
    // Lets the rendered page go while nobody sees it (its size and marks stay); setPage shows it again.
    void dropPicture();
    bool hasPicture() const { return !page_.isNull(); }
    void clearMarks();
    // What a click on the paper places next: its picture and what it stands for.
    void setStamp(const QImage& stamp, const Signer::Placed& what = {});
    const QList<Mark>& marks() const { return marks_; }
    QList<Signer::Placed> placements() const;
    // The selected mark's place on the shown page.
    std::optional<QRectF> place() const;
    void setPlace(const std::optional<QRectF>& place);
    void removeSelected();
    bool hasSelection() const { return selected_ >= 0; }
    // Where a click at `at` (widget pixels) puts the mark, centred there, in points.
    QRectF placeAt(const QPointF& at) const;

    QSize sizeHint() const override;

signals:
    void placed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    double scale() const;  // widget pixels per point
    QRectF toWidget(const QRectF& points) const;
    QRectF clamp(QRectF points) const;
    int markAt(const QPointF& at) const;

    QImage page_;
    QSizeF points_;
    int index_ = 0;
    QImage stamp_;
    Signer::Placed what_;
    QList<Mark> marks_;
    int selected_ = -1;
    enum class Drag { none, move, resize } drag_ = Drag::none;
    QPointF grab_;
};
