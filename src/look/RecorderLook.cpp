#include "look/RecorderLook.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>

#include "look/TextLook.h"
#include "look/Theme.h"

namespace RecorderLook {

QLabel* chip(QWidget* parent) {
    auto* l = new QLabel(parent);
    l->setTextFormat(Qt::PlainText);
    l->setFont(TextLook::font(12, QFont::DemiBold));
    l->setStyleSheet(QStringLiteral("QLabel { color: %1; border: 1.5px dashed %1; border-radius: 7px; "
                                    "padding: 5px 10px; }")
                         .arg(Theme::accent().resolve().name()));
    return l;
}

QLabel* warning(int maxWidth, QWidget* parent) {
    auto* l = new QLabel(parent);
    l->setTextFormat(Qt::PlainText);
    l->setFont(TextLook::font(11));
    l->setWordWrap(true);
    l->setMaximumWidth(maxWidth);
    l->setAlignment(Qt::AlignRight);
    TextLook::setColor(l, QColor(0xE6, 0x7E, 0x22));
    return l;
}

}  // namespace RecorderLook

void KeyHold::setOn(bool on) {
    if (on == on_ || !qApp) return;
    on_ = on;
    if (on)
        qApp->installEventFilter(this);
    else
        qApp->removeEventFilter(this);
}

bool KeyHold::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type t = event->type();
    if (t == QEvent::KeyPress || t == QEvent::KeyRelease || t == QEvent::ShortcutOverride) return true;
    return QObject::eventFilter(watched, event);
}
