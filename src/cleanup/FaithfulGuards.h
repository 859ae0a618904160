#pragma once
// Checks of a cleaned-up dictation against what the recogniser heard: the model may have answered
// instead of tidying, dropped half of it, repeated a sentence or copied one from its context. Each
// rejection is one log line; the caller falls back to a lighter clean-up or the words as heard.
#include <QString>
#include <QStringList>

namespace Cleaner {

// Enough heard words kept, few new ones, no sentence written more often than said. `names` are words
// known for this run (the user's words, the screen's words) that may appear unheard.
bool faithful(const QString& heard, const QString& written, const QStringList& names);
// The groomed text keeps the speaker's longer content words and every question.
bool keepsWords(const QString& heard, const QString& groomed);
// The groomed text without the sentences copied from `context` or typed more often than `said` holds them.
QString dropCopied(const QString& groomed, const QString& said, const QStringList& context);

}  // namespace Cleaner
