#include "pill/ArsenalLayout.h"

#include <algorithm>

#include "pill/PillTools.h"

namespace ArsenalLayout {

const QList<Branch>& branches() {
    static const QList<Branch> table = {
        {"Capture", "camera.viewfinder", {"shot", "grab", "screenrec", "sign", "print", "save"}},
        {"Write", "pencil.line", {"proofread", "crux", "massage", "words"}},
        {"Talk", "waveform", {"talk", "translate", "meetings"}},
    };
    return table;
}

QList<Group> grouped(const QList<ArsenalTool>& tools) {
    QList<Group> out;
    QStringList banded;
    for (const Branch& b : branches()) {
        banded += b.ids;
        Group g{b.name, b.icon, {}};
        for (const QString& id : b.ids) {
            auto it = std::find_if(tools.begin(), tools.end(), [&](const ArsenalTool& t) { return t.id == id; });
            if (it != tools.end()) g.tools.append(*it);
        }
        if (!g.tools.isEmpty()) out.append(g);
    }
    Group more{QStringLiteral("More"), QStringLiteral("ellipsis.circle"), {}};
    for (const ArsenalTool& t : tools)
        if (!banded.contains(t.id)) more.tools.append(t);
    if (!more.tools.isEmpty()) out.prepend(more);
    return out;
}

QList<ArsenalTool> ordered(const QList<ArsenalTool>& tools) {
    QList<ArsenalTool> out;
    for (const Group& g : grouped(tools)) out += g.tools;
    return out;
}

int height(const QList<ArsenalTool>& tools) {
    const QList<Group> groups = grouped(tools);
    int h = 0;
    for (const Group& g : groups) {
        const int rows = int((g.tools.size() + 1) / 2);
        h += 22 + 42 * rows + 6 * std::max(rows - 1, 0) + 16;
    }
    if (PillTools::isOn(QStringLiteral("today"))) h += 52;
    h += 8 * std::max(int(groups.size()) - 1, 0);
    return h + 34 + 10 + 8 + 52 + 16;
}

QColor blue() { return QColor::fromRgbF(0.36f, 0.76f, 0.71f); }

QColor deep() { return QColor::fromRgbF(0.06f, 0.42f, 0.40f); }

}  // namespace ArsenalLayout
