#pragma once
// The pill's fourteen tools in their canonical order, each tool's on/off switch ("pillTool." + id) and
// its use count ("toolUse." + id), which the tray sorts by.
#include <QList>
#include <QString>

namespace PillTools {
struct Tool {
    QString id;
    QString name;
    QString icon;
    QString detail;
};

const QList<Tool>& all();
// The tool's index in all(); -1 for an id outside the list.
int indexOf(const QString& id);
// The switch "pillTool." + id when it holds a Boolean; otherwise on.
bool isOn(const QString& id);
// Adds one to the use count.
void used(const QString& id);
// The use count (0 when never used).
int uses(const QString& id);
}  // namespace PillTools
