#include "window/WordRows.h"

#include <algorithm>

namespace WordRows {

QList<Word> sorted(QList<Word> words) {
    std::stable_sort(words.begin(), words.end(),
                     [](const Word& a, const Word& b) { return a.word.toLower() < b.word.toLower(); });
    return words;
}

QString heardLine(const Word& word) {
    if (word.heardAs.isEmpty()) return {};
    QStringList quoted;
    for (const QString& form : word.heardAs) quoted << u'"' + form + u'"';
    return QStringLiteral("was heard as ") + quoted.join(QStringLiteral(", "));
}

bool canAdd(const QString& spelling) {
    for (QChar c : spelling)
        if (c != u' ' && c != u'\t') return true;
    return false;
}

}  // namespace WordRows
