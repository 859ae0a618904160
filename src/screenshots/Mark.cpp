/*
 * Turns mark kinds and editor tools into short lowercase names and back. One table serves both
 * directions for marks, and the tools borrow those names by way of their mark kind. Crop has no
 * mark kind, so its name is given separately.
 */
#include "screenshots/Mark.h"

namespace {
// Both lookups read this one table, so a kind without a row here would get an empty name from
// raw() and could not be found by kindFrom().
const QList<std::pair<Mark::Kind, const char*>>& kinds() {
    static const QList<std::pair<Mark::Kind, const char*>> table = {
        {Mark::Kind::pen, "pen"},   {Mark::Kind::arrow, "arrow"},
        {Mark::Kind::box, "box"},   {Mark::Kind::highlight, "highlight"},
        {Mark::Kind::text, "text"}, {Mark::Kind::blur, "blur"},
    };
    return table;
}
}  // namespace

QString Mark::raw(Kind kind) {
    for (const auto& [k, name] : kinds())
        if (k == kind) return QString::fromLatin1(name);
    return {};
}

std::optional<Mark::Kind> Mark::kindFrom(const QString& raw) {
    for (const auto& [k, name] : kinds())
        if (raw == QLatin1String(name)) return k;
    return std::nullopt;
}

namespace EditTools {

const QList<EditTool>& all() {
    static const QList<EditTool> tools = {EditTool::pen,  EditTool::arrow, EditTool::box, EditTool::highlight,
                                          EditTool::text, EditTool::blur,  EditTool::crop};
    return tools;
}

QString raw(EditTool tool) {
    if (tool == EditTool::crop) return QStringLiteral("crop");
    // The dereference relies on crop having returned above: it is the one tool for which kind() is
    // empty. Another tool without a mark would need its own name before this line.
    return Mark::raw(*kind(tool));
}

std::optional<EditTool> fromRaw(const QString& raw) {
    // Searches the list from all(), so a tool missing from that list would not be found even if
    // raw() can name it.
    for (EditTool t : all())
        if (EditTools::raw(t) == raw) return t;
    return std::nullopt;
}

std::optional<Mark::Kind> kind(EditTool tool) {
    switch (tool) {
        case EditTool::pen:
            return Mark::Kind::pen;
        case EditTool::arrow:
            return Mark::Kind::arrow;
        case EditTool::box:
            return Mark::Kind::box;
        case EditTool::highlight:
            return Mark::Kind::highlight;
        case EditTool::text:
            return Mark::Kind::text;
        case EditTool::blur:
            return Mark::Kind::blur;
        case EditTool::crop:
            return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace EditTools
