#pragma once
// Everyday words that are never a user's own term: the stop list and the names of days and months. One
// list for the vocabulary's analysis, the learned words, the misheard-word check and the sound-alikes.
#include <QSet>
#include <QString>

namespace StopWords {

// Lower-case everyday English words (articles, pronouns, auxiliaries, common verbs and the like).
// Membership is tested with the exact lower-cased text.
const QSet<QString>& stop();
// The lower-case names of the days of the week and the months.
const QSet<QString>& calendar();

}  // namespace StopWords
