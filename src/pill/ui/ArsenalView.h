#pragma once
// The tool tray's view: the tools in their bands, a caption above them, the to-do card, and a capsule
// top edge and base that make the tray look like the corner pill grown tall. It redraws from the tray
// whenever it changes; how far it has unfolded is the tray's step.
#include <QHash>
#include <QImage>
#include <QList>
#include <QRect>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

#include "pill/ui/TrayMotion.h"

class Arsenal;
class MotionEffect;

class ArsenalView final : public QWidget {
    Q_OBJECT
public:
    explicit ArsenalView(Arsenal& m);

    // Makes the to-do card the tray shows in its slot (the to-do list installs it); without one the
    // slot holds a plain placeholder.
    static std::function<QWidget*(Arsenal& tray, QWidget* parent)> makeTodayCard;

    // The caption shown for the tray's state, or none.
    static std::optional<QString> captionText(const Arsenal& m);

    // Where each part stands for the tray's current state (widget coordinates).
    struct Tile {
        QString id;
        QRect rect;
    };
    struct Band {
        int group;
        QRect rect;
    };
    struct Layout {
        QRect base, top, today, caption;
        QList<Band> bands;
        QList<Tile> tiles;
    };
    Layout layout() const;
    const TrayMotion& motion() const { return motion_; }
    QWidget* todayCard() const { return today_; }
    // Draws the tray as it stands now (the paint event draws it into a frame of its own first).
    void paintTray(QPainter& p);

protected:
    void paintEvent(QPaintEvent*) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent*) override;
    void mousePressEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent*) override { reshape(); }
    void hideEvent(QHideEvent*) override;
    void showEvent(QShowEvent*) override;

private:
    std::optional<QString> tileAt(QPoint at) const;
    void reshape();
    // The to-do card widget stands where its slot is (or was, while it fades out), faded and scaled as
    // the slot is.
    void placeToday(const Layout& l);
    // The parts that come and go, by key.
    QHash<QString, QRect> parts(const Layout& l) const;

    Arsenal& m_;
    std::optional<QString> under_;  // the tile under the pointer
    QWidget* today_ = nullptr;      // the to-do card, when one is installed
    MotionEffect* todayMotion_ = nullptr;
    TrayMotion motion_;
    QImage frame_;  // the tray as last drawn
    int ghostsShaped_ = 0;
};
