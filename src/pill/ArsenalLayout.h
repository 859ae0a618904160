#pragma once
// The tray's bands and the layout arithmetic the tray, its view and the tour share, and the two brand
// colours of the tray, the pill and the to-do views.
#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>

#include "pill/Arsenal.h"

namespace ArsenalLayout {
struct Branch {
    QString name;
    QString icon;
    QStringList ids;
};
struct Group {
    QString name;
    QString icon;
    QList<ArsenalTool> tools;
};

// Capture, Write, Talk.
const QList<Branch>& branches();
// The groups to show: "More" (tools no band lists, in input order) first when it has any, then the bands
// in table order, each holding its tools in the band's order; empty groups dropped.
QList<Group> grouped(const QList<ArsenalTool>& tools);
// The tools of grouped(), band after band.
QList<ArsenalTool> ordered(const QList<ArsenalTool>& tools);
// The panel height in pixels, the to-do card's slot included while that card is on.
int height(const QList<ArsenalTool>& tools);

// The tray's width and margins, and one band's rows.
inline constexpr int panelWidth = 356;
inline constexpr int tileHeight = 42;

QColor blue();  // RGB 0.36, 0.76, 0.71
QColor deep();  // RGB 0.06, 0.42, 0.40
}  // namespace ArsenalLayout
