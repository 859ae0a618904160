#include "cleanup/TextPieces.h"

namespace TextPieces {

QString trimmed(const QString& text, QStringView set) {
    qsizetype start = 0, end = text.size();
    while (start < end && set.contains(text[start])) ++start;
    while (end > start && set.contains(text[end - 1])) --end;
    return text.mid(start, end - start);
}

QStringList between(const QString& text, QStringView marks) {
    QStringList out;
    qsizetype start = 0;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i < text.size() && !marks.contains(text[i])) continue;
        const QString piece = trimmed(text.mid(start, i - start), u" \t");
        if (!piece.isEmpty()) out << piece;
        start = i + 1;
    }
    return out;
}

}  // namespace TextPieces
