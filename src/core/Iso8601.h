#pragma once
// Dates as the stores write them: ISO 8601 internet date and time in UTC to the whole second, with a
// trailing Z (2026-12-14T14:54:18Z).
#include <QDateTime>
#include <QString>
#include <optional>

namespace Iso8601 {
QString format(const QDateTime& date);
// Accepts "yyyy-MM-ddTHH:mm:ssZ" and the same with a "+hh:mm" / "-hh:mm" offset; fractional seconds and
// other forms are refused, as the stores' decoder refuses them.
std::optional<QDateTime> parse(const QString& text);
// `date` cut to the whole second (what a save and reload gives back).
QDateTime wholeSeconds(const QDateTime& date);
}  // namespace Iso8601
