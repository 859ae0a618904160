#include "model/Characters.h"

#include <QTextBoundaryFinder>

namespace Characters {

int count(const QString& text) {
    if (text.isEmpty()) return 0;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int n = 0;
    while (finder.toNextBoundary() != -1) ++n;
    return n;
}

QString dropFirstAndLast(const QString& text) {
    if (text.isEmpty()) return text;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    const qsizetype first = finder.toNextBoundary();
    finder.toEnd();
    const qsizetype last = finder.toPreviousBoundary();
    if (first < 0 || last < 0 || last <= first) return QString();
    return text.mid(first, last - first);
}

}  // namespace Characters
