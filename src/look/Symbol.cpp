#include "look/Symbol.h"

#include <QIcon>
#include <QPainter>
#include <QPixmap>

namespace Symbol {

void draw(QPainter& painter, const QString& name, const QRect& box, const QColor& colour) {
    const QIcon icon = QIcon::fromTheme(name);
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
