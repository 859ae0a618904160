#include "look/AccentSlider.h"

#include <QEvent>

#include "look/Theme.h"

AccentSlider::AccentSlider(QWidget* parent) : QSlider(Qt::Horizontal, parent) { tint(); }

void AccentSlider::changeEvent(QEvent* event) {
    if (event->type() == QEvent::PaletteChange) tint();
    QSlider::changeEvent(event);
}

// The style fills the groove with the palette's highlight, so that colour is the accent.
void AccentSlider::tint() {
    const QColor accent = Theme::accent().resolve();
    if (palette().color(QPalette::Highlight) == accent) return;
    QPalette tinted = palette();
    tinted.setColor(QPalette::Highlight, accent);
    setPalette(tinted);
}
