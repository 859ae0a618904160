#pragma once
// Dictations for the pass tests: sentences as a recogniser gives them, each with a filler, and the tidy
// answer a model would write for them (which differs from the deterministic clean-up).
#include <QString>
#include <QStringList>

namespace PassTexts {

// `count` different sentences of about 60 characters, each with "um" in it, ended by a full stop and
// joined by blanks.
inline QString sentences(int count, int first = 0) {
    static const QStringList who{"The red fox", "My neighbour", "Our old dog", "The postie", "A tall man", "The kids"};
    static const QStringList did{"walked past", "waited near", "looked at", "ran around", "painted", "swept"};
    static const QStringList what{"the garden shed", "the front gate", "the long fence", "the back verandah",
                                  "the wooden bench"};
    QStringList out;
    for (int i = first; i < first + count; ++i)
        out << who[i % who.size()] + " um " + did[(i / 6) % did.size()] + " " + what[(i / 36) % what.size()] +
                   " before lunch.";
    return out.join(' ');
}

// What a good model makes of `sentences`: fillers gone, a comma added.
inline QString tidied(QString heard) {
    heard.replace(" um ", " ");
    heard.replace(" before lunch.", ", before lunch.");
    return heard;
}

}  // namespace PassTexts
