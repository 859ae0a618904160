/*
 * Maps the two tools to their stored ids and to the texts and icons shown for them. The raw id is
 * the link between parts: it is read back from settings and also looks up the shortcut.
 */
#include "texttools/ToolMode.h"

#include "pill/ToolKeys.h"

namespace ToolModes {

const QList<ToolMode>& allCases() {
    static const QList<ToolMode> all = {ToolMode::proofread, ToolMode::crux};
    return all;
}

// These strings must stay the same as those in fromRaw, or a stored mode would no longer be read
// back.
QString raw(ToolMode mode) { return mode == ToolMode::crux ? QStringLiteral("crux") : QStringLiteral("proofread"); }

std::optional<ToolMode> fromRaw(const QString& raw) {
    if (raw == u"proofread") return ToolMode::proofread;
    if (raw == u"crux") return ToolMode::crux;
    return std::nullopt;
}

// An empty or unknown value, even "Crux" with a capital, falls back to proofread.
ToolMode stored(const QString& value) { return fromRaw(value).value_or(ToolMode::proofread); }

QString name(ToolMode mode) { return mode == ToolMode::crux ? QStringLiteral("Crux") : QStringLiteral("Proofread"); }

QString icon(ToolMode mode) {
    return mode == ToolMode::crux ? QStringLiteral("scope") : QStringLiteral("checkmark.seal");
}

QString description(ToolMode mode) {
    return mode == ToolMode::crux ? QStringLiteral("The TL;DR: the point, the key facts and any to-dos.")
                                  : QStringLiteral("Fixes spelling, grammar and punctuation. Your words stay yours.");
}

QString shortcut(ToolMode mode) { return ToolKeys::label(raw(mode)).value_or(QString()); }

}  // namespace ToolModes
