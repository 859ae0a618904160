#pragma once
// UUIDs as the stores write them: upper-case canonical text without braces.
#include <QString>
#include <QUuid>
#include <optional>

namespace Uuid {
QUuid make();
QString text(const QUuid& id);
// Accepts the canonical form in either case; refuses anything else (braces included) and the nil UUID.
std::optional<QUuid> parse(const QString& text);
}  // namespace Uuid
