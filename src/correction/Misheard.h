#pragma once
// Where the doubtful words of a capture stand in its text, for marking them in the archive.
#include <QList>
#include <QString>
#include <QStringList>

#include "correction/TextRange.h"

namespace Misheard {

// Every case-insensitive occurrence of every word as a plain substring (inside longer words too), word
// by word in the order given, each word's occurrences in text order. UTF-16 ranges of `text`.
QList<TextRange> marks(const QString& text, const QStringList& words);

}  // namespace Misheard
