#include "core/Uuid.h"

#include <QRegularExpression>

namespace Uuid {

QUuid make() { return QUuid::createUuid(); }

QString text(const QUuid& id) { return id.toString(QUuid::WithoutBraces).toUpper(); }

std::optional<QUuid> parse(const QString& text) {
    static const QRegularExpression form(QStringLiteral(
        "^[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}$"));
    if (!form.match(text).hasMatch()) return std::nullopt;
    // The all-zero UUID is a UUID like any other: a file that holds one reads back as written.
    return QUuid(text);
}

}  // namespace Uuid
