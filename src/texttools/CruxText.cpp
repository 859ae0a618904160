/*
 * Lays out a crux as text, leaving out the points or actions section when its list is empty.
 */
#include "texttools/CruxText.h"

#include <QStringList>

namespace {
QString prefixed(const QStringList& items, const QString& prefix) {
    QStringList lines;
    for (const QString& item : items) lines << prefix + item;
    return lines.join(u'\n');
}
}  // namespace

namespace CruxText {

QString plain(const CruxNotes& notes) {
    QString out = QStringLiteral("TL;DR: ") + notes.tldr + u'\n';
    // The leading break makes the blank line: points "a" and "b" add "\n• a\n• b\n".
    if (!notes.points.isEmpty()) out += u'\n' + prefixed(notes.points, QStringLiteral("• ")) + u'\n';
    if (!notes.actions.isEmpty())
        out += QStringLiteral("\nTo do:\n") + prefixed(notes.actions, QStringLiteral("☐ ")) + u'\n';
    return out;
}

}  // namespace CruxText
