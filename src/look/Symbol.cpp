#include "look/Symbol.h"

#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QStandardPaths>

namespace Symbol {

QIcon icon(const QString& name) {
    static const bool fallback = [] {
        // Some platform plugins (offscreen among them) look in none of the system's icon folders.
        QStringList paths = QIcon::themeSearchPaths();
        for (const QString& dir : QStandardPaths::locateAll(QStandardPaths::GenericDataLocation,
                                                            QStringLiteral("icons"), QStandardPaths::LocateDirectory))
            if (!paths.contains(dir)) paths << dir;
        QIcon::setThemeSearchPaths(paths);
        if (QIcon::themeName().isEmpty()) QIcon::setThemeName(QStringLiteral("Adwaita"));
        const QString current = QIcon::fallbackThemeName();
        if (current.isEmpty() || current == QLatin1String("hicolor"))
            QIcon::setFallbackThemeName(QStringLiteral("Adwaita"));
        return true;
    }();
    (void)fallback;
    return QIcon::fromTheme(name);
}

QIcon tinted(const QString& name, const QColor& colour) {
    const QIcon source = icon(name);
    QIcon out;
    if (source.isNull()) return out;
    for (int side : {12, 14, 16, 18, 20, 22, 24, 26, 28, 32, 48})
        for (qreal dpr : {1.0, 2.0}) {
            QPixmap pm = source.pixmap(QSize(side, side), dpr);
            if (pm.isNull()) continue;
            {
                QPainter tint(&pm);
                tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
                tint.fillRect(pm.rect(), colour);
            }
            out.addPixmap(pm);
        }
    return out;
}

QIcon appIcon() { return QIcon::fromTheme(QStringLiteral("parlune"), QIcon(QStringLiteral(":/parlune/parlune.svg"))); }

void draw(QPainter& painter, const QString& name, const QRect& box, const QColor& colour) {
    const QIcon icon = Symbol::icon(name);
    if (icon.isNull() || box.isEmpty()) return;
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    QPixmap pm = icon.pixmap(box.size(), dpr);
    if (pm.isNull()) return;
    {
        QPainter tint(&pm);
        tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
        tint.fillRect(pm.rect(), colour);
    }
    painter.drawPixmap(box, pm);
}

}  // namespace Symbol
