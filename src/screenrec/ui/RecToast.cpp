/*
 * Builds a frameless notice from a title and an optional detail, places it near the top of the
 * main screen and lets a timer close it. One static pointer holds the current notice, so a new one
 * replaces the old.
 */
#include "screenrec/ui/RecToast.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include "core/Log.h"
#include "look/Theme.h"
#include "window/ui/PageBits.h"

namespace RecToast {

void show(const QString& title, const QString& detail, bool settings) {
    static QPointer<QWidget> toast;
    // Closing deletes the widget, which clears the QPointer, so this deletes either a notice still
    // up or null.
    delete toast;
    toast = new QWidget(nullptr,
                        Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus);
    toast->setAttribute(Qt::WA_ShowWithoutActivating);
    toast->setAttribute(Qt::WA_DeleteOnClose);
    toast->setObjectName(QStringLiteral("RecToast"));
    toast->setStyleSheet(QStringLiteral("#RecToast { background: %1; border: 1px solid %2; border-radius: 12px; }")
                             .arg(QColor(Theme::card()).name(), QColor(Theme::line()).name()));
    toast->setAttribute(Qt::WA_StyledBackground);
    auto* column = new QVBoxLayout(toast);
    column->setContentsMargins(16, 12, 16, 12);
    column->addWidget(PageBits::label(title, 13, QFont::DemiBold, PageBits::Tone::primary, false, toast));
    if (!detail.isEmpty())
        column->addWidget(PageBits::label(detail, 12, QFont::Normal, PageBits::Tone::secondary, true, toast));
    toast->setFixedWidth(360);
    // The width is fixed first, so that the height is worked out for 360.
    toast->adjustSize();
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect free = screen->availableGeometry();
        toast->move(free.center().x() - toast->width() / 2, free.top() + 60);
    }
    toast->show();
    // The toast is the timer's context: if a newer notice deletes it first, the call is dropped.
    QTimer::singleShot(settings ? 12000 : 4000, toast, &QWidget::close);
}

}  // namespace RecToast
