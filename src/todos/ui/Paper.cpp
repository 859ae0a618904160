/*
 * Supplies the colours, fonts, icon names and page-turn geometry that the notepad's widgets draw
 * with. Colours taken from the application palette are read again on each call, so a repaint picks
 * up a palette change. The handwriting family is looked up once and kept. PageTurn holds no state:
 * a caller passes the angle and the page size and gets a transform back.
 */
#include "todos/ui/Paper.h"

#include <QApplication>
#include <QFontDatabase>
#include <QHash>
#include <QPalette>
#include <cmath>

namespace Paper {

QColor sheet() { return QApplication::palette().color(QPalette::Window); }

QColor rule() { return Theme::line(); }

const DynamicColor& margin() {
    static const DynamicColor c =
        Theme::dyn(QColor::fromRgbF(0.36f, 0.76f, 0.71f, 0.55f), QColor::fromRgbF(0.36f, 0.76f, 0.71f, 0.45f));
    return c;
}

QColor ink() { return QApplication::palette().color(QPalette::WindowText); }

QColor ink(double opacity) {
    QColor c = ink();
    c.setAlphaF(float(opacity));
    return c;
}

QString handFamily() {
    // The lookup runs on the first call and its result stays for the whole run, so fonts must be
    // registered before then. An empty string means neither family is installed.
    static const QString family = [] {
        const QStringList families = QFontDatabase::families();
        for (const char* wanted : {"Noteworthy", "Comic Neue"})
            if (families.contains(QString::fromLatin1(wanted))) return QString::fromLatin1(wanted);
        return QString();
    }();
    return family;
}

QFont hand(double px) {
    QFont f = font(px, QFont::Bold);
    if (!handFamily().isEmpty()) f.setFamily(handFamily());
    return f;
}

QFont font(double px, QFont::Weight weight) {
    QFont f = QApplication::font();
    // Halves round away from zero, so 12.5 gives 13 pixels. The floor of 1 is there because Qt
    // refuses a pixel size of zero or less.
    f.setPixelSize(std::max(1, int(std::lround(px))));
    f.setWeight(weight);
    return f;
}

QString icon(const QString& symbol) {
    static const QHash<QString, QString> table = {
        {"chevron.left", "go-previous-symbolic"},
        {"chevron.right", "go-next-symbolic"},
        {"xmark", "window-close-symbolic"},
        {"pin", "view-pin-symbolic"},
        {"pin.fill", "view-pin-symbolic"},
        {"plus", "list-add-symbolic"},
        {"mic.fill", "audio-input-microphone-symbolic"},
        {"waveform", "audio-x-generic-symbolic"},
        {"tray.full", "focus-legacy-systray-symbolic"},
        {"arrow.uturn.backward", "edit-undo-symbolic"},
        {"arrow.right.to.line", "go-last-symbolic"},
        {"calendar", "x-office-calendar-symbolic"},
        {"checkmark", "object-select-symbolic"},
        {"checklist", "checkbox-checked-symbolic"},
    };
    return table.value(symbol, symbol);
}

}  // namespace Paper

namespace PageTurn {

double opacity(double angle) { return std::abs(angle) < 90 ? 1.0 : 0.0; }

QTransform transform(double angle, const QSizeF& page) {
    const double a = angle * M_PI / 180.0;
    // Perspective 0.6: the eye stands at the page's longer side over 0.6 from it.
    const double distance = std::max(page.width(), page.height()) / 0.6;
    // The last row term divides by 1 + y·sin(a)/distance, so y = 0 stays put. For a 380 by 520
    // page at 60 degrees the bottom edge lands near y = 171, about 250 wide.
    const QTransform rotate(1, 0, 0, 0, std::cos(a), std::sin(a) / distance, 0, 0, 1);
    return QTransform::fromTranslate(-page.width() / 2, 0) * rotate * QTransform::fromTranslate(page.width() / 2, 0);
}

}  // namespace PageTurn
