#pragma once
// The two tools of the Proofread & Crux page, in the order of its mode cards, with what the page shows of
// each. Pure values; `shortcut` reads the stored tool shortcut.
#include <QList>
#include <QString>
#include <optional>

enum class ToolMode { proofread, crux };

namespace ToolModes {
const QList<ToolMode>& allCases();
// The raw value, which is also the tool's id: "proofread", "crux".
QString raw(ToolMode mode);
// Exact and case-sensitive; none for any other text.
std::optional<ToolMode> fromRaw(const QString& raw);
// The stored `toolMode` as the page reads it: crux only for exactly "crux".
ToolMode stored(const QString& value);
QString name(ToolMode mode);
QString icon(ToolMode mode);
QString description(ToolMode mode);
// The tool's shortcut as key caps joined by blanks; empty when the tool has none.
QString shortcut(ToolMode mode);
}  // namespace ToolModes
