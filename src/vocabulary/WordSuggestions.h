#pragma once
// What the vocabulary store asks the language model: stronger words for a weak word the user leans on,
// and once a week a few useful words around the user's own topics. Both block while the model answers,
// so call them from a worker thread; the answers reach the store's document on the event loop's thread.
// Both ask nothing while no model can answer.
#include <QString>
#include <QStringList>

class VocabStore;

namespace WordSuggestions {

// Whether a model can answer now: a local engine is known (and the choice is not the on-device model),
// or else the on-device model reports itself available.
bool canRun();

// The prompt of a stronger-words request: the weak word and up to three of the user's sentences.
QString ideasPrompt(const QString& word, const QStringList& examples);
// The alternatives kept of an answer: trimmed, not empty, not the weak word itself, one or two words.
QStringList keptIdeas(const QStringList& alternatives, const QString& word);

// Stores under `word` the stronger words the model gives; nothing changes without an answer.
void ideas(VocabStore& store, const QString& word, const QStringList& examples);

// Asks for this week's words unless they are there already (or `force`). `keywords` are the analysis's
// keywords, most used first; `everyWord` every word the user has used, lower case.
void suggestForWeek(VocabStore& store, const QStringList& keywords, const QStringList& everyWord, bool force);

}  // namespace WordSuggestions
