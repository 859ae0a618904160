#pragma once
// The analysis of the user's own wording. For now only its everyday-word list, which the learned-word
// store needs; the rest of the analysis joins this class.
#include <QSet>
#include <QString>

class VocabAnalysis {
public:
    // Lower-case everyday English words (articles, pronouns, auxiliaries, common verbs and the like).
    // Membership is tested with the exact lower-cased text.
    static const QSet<QString>& stop();
    // The lower-case names of the weekdays and months.
    static const QSet<QString>& calendar();
};
