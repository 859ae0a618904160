#pragma once
// The rows of the "Words it knows" list: the learned words in the order shown and each one's line of
// heard forms.
#include <QList>
#include <QString>

#include "core/WordStore.h"

namespace WordRows {
// Sorted by the lower-cased spelling (plain code-unit order, no locale collation); equal ones keep the
// store's order.
QList<Word> sorted(QList<Word> words);
// "was heard as " and every heard form in double quotes, joined by ", "; empty without heard forms.
QString heardLine(const Word& word);
// Whether "Add word" is enabled for the spelling field's text.
bool canAdd(const QString& spelling);
}  // namespace WordRows
