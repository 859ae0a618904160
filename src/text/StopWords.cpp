/*
 * Builds two fixed word sets, each from one space-separated literal that is split on the first
 * call. Later calls return a reference to the same set, which lives until the program ends, so
 * callers need not copy it. The two sets are separate: a caller that wants both kinds of word has
 * to ask both.
 */
#include "text/StopWords.h"

#include <QStringList>

const QSet<QString>& StopWords::stop() {
    // One literal split at white space; a few words occur twice, which the set absorbs.
    static const QSet<QString> words = [] {
        // The pieces are joined with nothing between them, so each one but the last must end in a
        // space: without it "before" and "being" would become the single entry "beforebeing".
        // Contractions use the straight apostrophe, and a looked-up word must use it too in order
        // to match.
        const QString list = QStringLiteral(
            "a about above after again against all also am an and any are aren't as at be because been before "
            "being below between both but by can can't cannot could couldn't did didn't do does doesn't doing "
            "don't down during each few for from further get gets got had hadn't has hasn't have haven't having "
            "he he'd he'll he's her here here's hers herself him himself his how how's i i'd i'll i'm i've if in "
            "into is isn't it it's its itself let's me more most mustn't my myself no nor not of off on once only "
            "or other ought our ours ourselves out over own same shan't she she'd she'll she's should shouldn't "
            "so some such than that that's the their theirs them themselves then there there's these they they'd "
            "they'll they're they've this those through to too under until up us was wasn't we we'd we'll we're "
            "we've were weren't what what's when when's where where's which while who who's whom why why's will "
            "with won't would wouldn't you you'd you'll you're you've your yours yourself yourselves yeah yes "
            "okay ok oh um uh like know think going want need make one two see say said go well right now back "
            "way also even still much many lot something anything everything someone time today tomorrow "
            "yesterday week day bit let can just gonna wanna got get come take put look thanks thank please sure "
            "maybe");
        const QStringList parts = list.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        // "can", "let", "get" and "got" are among the words written twice; each ends up as one
        // entry.
        return QSet<QString>(parts.begin(), parts.end());
    }();
    return words;
}

const QSet<QString>& StopWords::calendar() {
    static const QSet<QString> words = [] {
        // "march" and "may" are ordinary words too, but they stand only in this set, so a test
        // against stop() alone does not find them.
        const QStringList parts = QStringLiteral(
                                      "monday tuesday wednesday thursday friday saturday sunday january february "
                                      "march april may june july august september october november december")
                                      .split(QLatin1Char(' '), Qt::SkipEmptyParts);
        return QSet<QString>(parts.begin(), parts.end());
    }();
    return words;
}
