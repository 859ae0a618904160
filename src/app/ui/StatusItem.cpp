#include "app/ui/StatusItem.h"

#include <QIcon>
#include <QImage>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QSystemTrayIcon>

#include "core/Log.h"
#include "core/Session.h"
#include "look/Symbol.h"

namespace {

// The busy badge when no colour is given: dark enough to read on a light panel, ringed in white for a
// dark one.
const QColor kBusyBadge(0x4a, 0x4a, 0x4a);

}  // namespace

QImage StatusItem::picture(const QString& symbol, const std::optional<QColor>& tint, int size) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // The program's own icon, in its colours: a tray never shows a bare theme symbol that may be missing
    // or drawn dark on a dark panel.
    Symbol::appIcon().paint(&painter, image.rect());
    const bool recording = symbol == QLatin1String("mic.fill");
    const bool busy = symbol == QLatin1String("ellipsis.circle");
    if (recording || busy) {
        // The state sits over the icon's lower right corner as a round badge.
        const qreal d = size * 0.5;
        const QRectF badge(size - d, size - d, d, d);
        painter.setPen(QPen(Qt::white, qMax(1.0, size / 24.0)));
        painter.setBrush(tint.value_or(recording ? QColor(Qt::red) : kBusyBadge));
        painter.drawEllipse(badge.adjusted(0.5, 0.5, -0.5, -0.5));
        if (busy) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(Qt::white);
            const qreal r = d * 0.1;
            for (int i = -1; i <= 1; ++i) painter.drawEllipse(badge.center() + QPointF(i * r * 3, 0), r, r);
        }
    }
    return image;
}

StatusItem::StatusItem() : menu_(std::make_unique<QMenu>()), tray_(std::make_unique<QSystemTrayIcon>()) {
    tray_->setToolTip(Session::talkByCommand() ? QStringLiteral("Parlune · ") + Session::waylandNote()
                                         : QStringLiteral("Parlune"));
    tray_->setContextMenu(menu_.get());
    connect(menu_.get(), &QMenu::aboutToShow, this, [this] { rebuild(); });
    setIcon(QStringLiteral("waveform"), std::nullopt);
    if (QSystemTrayIcon::isSystemTrayAvailable())
        tray_->show();
    else
        slog(QStringLiteral("launch: no system tray on this desktop"));
}

StatusItem::~StatusItem() = default;

void StatusItem::setIcon(const QString& symbol, const std::optional<QColor>& tint) {
    symbol_ = symbol;
    tint_ = tint;
    QIcon icon;
    for (int size : {16, 22, 24, 32, 48, 64}) icon.addPixmap(QPixmap::fromImage(picture(symbol, tint, size)));
    tray_->setIcon(icon);
}

void StatusItem::rebuild() {
    if (fill) fill(*menu_);
}

bool StatusItem::shown() const { return tray_->isVisible(); }

QString StatusItem::toolTip() const { return tray_->toolTip(); }
