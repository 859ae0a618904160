#pragma once
// The tool tray's small motions: each band, the to-do card and the caption fade in as they appear and
// out as they go (bands and the card scaled from 0.88 at their bottom-right corner, the caption sliding
// 6 px), and a highlighted tile grows to 1.03 of its width, eased over 0.12 s. A part that goes is
// drawn from the tray's last frame while it fades. Nothing runs while the tray is hidden.
#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QRect>
#include <QString>
#include <optional>

class QPainter;
class QVariantAnimation;

class TrayMotion : public QObject {
    Q_OBJECT
public:
    static constexpr int kFadeMs = 180;
    static constexpr int kHighlightMs = 120;
    static constexpr double kFrom = 0.88;  // the scale a band enters from
    static constexpr double kSlide = 6;    // the caption's slide, in pixels

    explicit TrayMotion(QObject* parent = nullptr);

    // The parts now shown, by key; a key starting with "caption" slides instead of scaling. `frame` is
    // the tray as last drawn (device pixels at `ratio`), from which a part that goes is kept.
    void follow(const QHash<QString, QRect>& shown, const QImage& frame, double ratio);
    // How far the part is in: 1 when settled.
    double in(const QString& key) const;
    // Sets up `p` to draw a part of `rect` at `amount` in (opacity, and scale or slide).
    static void place(QPainter& p, const QString& key, const QRectF& rect, double amount);

    struct Ghost {
        QString key;
        QRect rect;
        QImage picture;
        double amount = 0;
    };
    QList<Ghost> ghosts() const;

    // The highlighted tile and how far it has grown (0 to 1).
    void highlight(const std::optional<QString>& id);
    double grown(const QString& id) const;

    bool running() const;
    // Ends every motion at its end state: the window went away.
    void stop();

signals:
    void frame();

private:
    QVariantAnimation* animate(double from, double to, int ms);
    // Moves the part towards `to` (1 in, 0 out) from where it is now.
    void begin(const QString& key, const QRect& rect, double to, QImage picture);

    struct Part {
        QVariantAnimation* anim = nullptr;
        QRect rect;
        QImage picture;  // for a part going away
        bool leaving = false;
    };
    QHash<QString, Part> parts_;
    QHash<QString, QRect> shown_;
    std::optional<QString> lit_;
    QVariantAnimation* grow_ = nullptr;
};
