#include "window/CaptureFacts.h"

#include <cmath>

namespace CaptureFacts {

QString body(const Capture& capture) { return capture.text.isEmpty() ? capture.raw : capture.text; }

std::optional<QString> translation(const Capture& capture) {
    if (!capture.translationLang) return std::nullopt;
    return QStringLiteral("+ ") + *capture.translationLang;
}

std::optional<QString> length(const Capture& capture) {
    if (!capture.seconds) return std::nullopt;
    return QString::number(qint64(std::round(*capture.seconds))) + u's';
}

std::optional<QString> badge(const Capture& capture) {
    if (!capture.unsure || capture.unsure->isEmpty()) return std::nullopt;
    const qsizetype n = capture.unsure->size();
    return QStringLiteral("Check ") + QString::number(n) +
           (n == 1 ? QStringLiteral(" word") : QStringLiteral(" words"));
}

QString badgeHelp(const Capture& capture) {
    return QStringLiteral("May be misheard: ") + capture.unsure.value_or(QStringList()).join(QStringLiteral(", "));
}

}  // namespace CaptureFacts
