#include "app/ui/StatusItem.h"

#include <QIcon>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QSystemTrayIcon>

#include "core/Log.h"

namespace {

// A symbol the theme lacks is drawn as a plain round mark, so the tray never shows an empty slot.
QPixmap draw(const QString& name, const std::optional<QColor>& tint) {
    constexpr int size = 64;
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    const QIcon icon = QIcon::fromTheme(name);
    if (!icon.isNull()) {
        icon.paint(&painter, pixmap.rect());
    } else {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(Qt::black);
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(QRectF(size * 0.2, size * 0.2, size * 0.6, size * 0.6));
    }
    if (tint) {
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(pixmap.rect(), *tint);
    }
    return pixmap;
}

}  // namespace

StatusItem::StatusItem() : menu_(std::make_unique<QMenu>()), tray_(std::make_unique<QSystemTrayIcon>()) {
    tray_->setToolTip(QStringLiteral("Parlune"));
    tray_->setContextMenu(menu_.get());
    connect(menu_.get(), &QMenu::aboutToShow, this, [this] { rebuild(); });
    setIcon(QStringLiteral("waveform"), std::nullopt);
    if (QSystemTrayIcon::isSystemTrayAvailable())
        tray_->show();
    else
        slog(QStringLiteral("launch: no system tray on this desktop"));
}

StatusItem::~StatusItem() = default;

QString StatusItem::themeIcon(const QString& symbol) {
    if (symbol == QLatin1String("mic.fill")) return QStringLiteral("audio-input-microphone");
    if (symbol == QLatin1String("ellipsis.circle")) return QStringLiteral("content-loading-symbolic");
    return QStringLiteral("audio-input-microphone-symbolic");  // "waveform": at rest
}

void StatusItem::setIcon(const QString& symbol, const std::optional<QColor>& tint) {
    symbol_ = symbol;
    tint_ = tint;
    QIcon icon(draw(themeIcon(symbol), tint));
    if (!tint) icon.setIsMask(true);  // a template image: the desktop colours it
    tray_->setIcon(icon);
}

void StatusItem::rebuild() {
    if (fill) fill(*menu_);
}

bool StatusItem::shown() const { return tray_->isVisible(); }
