#pragma once
// Which of the spots the recogniser was unsure about were misheard, and what was meant there: an
// alternative that is one of the user's words settles a spot at once; the rest go to the model as one
// multiple-choice question; last, single heard words the spell checker does not know are reported with
// the nearest of the user's words. `misheard` blocks on the runner: call it from a worker thread.
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "cleanup/MisheardWord.h"
#include "input/SpeechDoubt.h"
#include "model/Cleaner.h"

namespace Cleaner {

// At most four findings for the first six doubts of `text`; `words` are the user's words.
QList<MisheardWord> misheard(const QString& text, const QList<SpeechDoubt>& doubts, const QStringList& words,
                             const Context& context = {});

// The user's word (single words of at least 4 characters) closest to `word` by edit distance, within
// 2 for words of up to 5 characters and a third of the length for longer ones.
std::optional<QString> nearest(const QString& word, const QStringList& words);

// Whether a word looks like a name, a term or a mishearing rather than an everyday word.
bool isUnusual(const QString& word);

// Whether the system spell checker finds a misspelling in `text`, in the recogniser's language. The
// one check the misheard-word and context passes share.
bool misspelled(const QString& text);

}  // namespace Cleaner
