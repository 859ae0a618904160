#pragma once
// The Screenshots page's grid of tiles: adaptive columns 190 to 260 wide, 14 apart. Only the tiles in
// view are drawn, and a tile whose thumbnail is not made yet shows its placeholder until the thumbnail
// is made a moment later, so a page of thousands of shots paints at once.
#include <QHash>
#include <QList>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <optional>

#include "screenshots/Shot.h"

class ShotGrid : public QWidget {
    Q_OBJECT
public:
    explicit ShotGrid(QWidget* parent = nullptr);

    void setShots(const QList<Shot>& shots);
    const QList<Shot>& shots() const { return shots_; }
    std::function<void(const Shot&)> onOpen;

    // Columns and their width for a grid `width` wide.
    static std::pair<int, int> columns(int width);
    // The tile's rectangle, and the tile under a point.
    QRect tileRect(int index) const;
    std::optional<int> tileAt(const QPoint& point) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent*) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void resizeEvent(QResizeEvent*) override;

private:
    void makeNextThumbnail();

    QList<Shot> shots_;
    std::optional<int> hover_;
    QList<int> missing_;  // tiles drawn without their thumbnail, to make next
    QTimer thumbnails_;
    // A picture that could not be read is tried again after a moment, a few times.
    static constexpr int kRetries = 10, kRetryMs = 500;
    QHash<int, int> tries_;
    QTimer retry_;
};
