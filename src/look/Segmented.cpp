#include "look/Segmented.h"

#include <QAbstractButton>

#include "look/TabAccessible.h"
#include "look/TextLook.h"
#include "look/Theme.h"

namespace {
QAccessibleInterface* segmentTab(const QString& className, QObject* object) {
    if (className == QLatin1String("SegmentTab"))
        if (auto* tab = qobject_cast<SegmentTab*>(object))
            return new TabAccessible(
                tab, [tab] { return tab->accessibleName().isEmpty() ? tab->text().remove(u'&') : tab->accessibleName(); },
                [tab] { return tab->isChecked(); });
    return nullptr;
}
}  // namespace

namespace Segmented {


void style(const QList<QAbstractButton*>& buttons) {
    const QString accent = Theme::accent().resolve().name();
    const QString line = Theme::line().resolve().name(QColor::HexArgb);
    const QString card = Theme::card().resolve().name(QColor::HexArgb);
    for (qsizetype i = 0; i < buttons.size(); ++i) {
        QAbstractButton* b = buttons[i];
        const bool first = i == 0, last = i == buttons.size() - 1;
        b->setCursor(Qt::PointingHandCursor);
        b->setStyleSheet(
            QStringLiteral("QPushButton { background: %1; color: %2; border: 1px solid %3; %4 padding: 4px 14px; "
                           "border-top-left-radius: %5px; border-bottom-left-radius: %5px; "
                           "border-top-right-radius: %6px; border-bottom-right-radius: %6px; font-weight: 500; }"
                           "QPushButton:checked { background: %7; color: white; border-color: %7; }")
                .arg(card, TextLook::primary(b).name(), line, first ? QString() : QStringLiteral("border-left: none;"),
                     QString::number(first ? 7 : 0), QString::number(last ? 7 : 0), accent));
    }
}

}  // namespace Segmented

SegmentTab::SegmentTab(const QString& text, QWidget* parent) : QPushButton(parent) {
    // Installed before the first thing that asks for the tab's face (setting its text does), which is kept.
    static const bool installed = [] {
        QAccessible::installFactory(segmentTab);
        return true;
    }();
    (void)installed;
    setCheckable(true);
    setText(text);
}
