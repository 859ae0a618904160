#pragma once
// UUIDs as the stores write them: upper-case canonical text without braces.
#include <QString>
#include <QUuid>
#include <optional>

namespace Uuid {
QUuid make();
QString text(const QUuid& id);
// Accepts the canonical form in either case, the all-zero UUID too; refuses anything else (braces included).
std::optional<QUuid> parse(const QString& text);
}  // namespace Uuid
