#include "correction/Misheard.h"

namespace Misheard {

QList<TextRange> marks(const QString& text, const QStringList& words) {
    QList<TextRange> found;
    for (const QString& word : words) {
        if (word.isEmpty()) continue;
        for (qsizetype at = text.indexOf(word, 0, Qt::CaseInsensitive); at >= 0;
             at = text.indexOf(word, at + word.size(), Qt::CaseInsensitive))
            found.append(TextRange{at, word.size()});
    }
    return found;
}

}  // namespace Misheard
