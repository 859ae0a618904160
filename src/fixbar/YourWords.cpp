/*
 * Slides a window over the typed words for each vocabulary term and offers the term where the
 * window nearly matches. A first pass finds the term broken into one more word and remembers those
 * spans; a second pass compares windows of the term's own length and skips the remembered spans.
 * That order keeps a piece of a split term from also being offered as a near spelling.
 */
#include "fixbar/YourWords.h"

#include <algorithm>

#include "cleanup/MisheardCheck.h"
#include "text/Characters.h"
#include "text/Graphemes.h"
#include "correction/InPlaceFix.h"

namespace InPlaceFix {

namespace {

QString glued(const QList<Token>& tokens, qsizetype from, qsizetype count) {
    QString out;
    for (qsizetype i = from; i < from + count; ++i) out += tokens[i].word;
    return out;
}

// Two differing words of a several-word term that may be the same word heard wrongly. Lengths, ends and
// first letters are counted in characters.
bool alike(const QString& h, const QString& t) {
    if (near(h, t)) return true;
    const Graphemes::Chars hc = Graphemes::split(h), tc = Graphemes::split(t);
    const size_t hn = hc.size(), tn = tc.size();
    // Same ending, with both words at least three characters long.
    if (hn >= 3 && tn >= 3 && std::equal(hc.end() - 2, hc.end(), tc.end() - 2)) return true;
    // Same first character and lengths at most two apart. The larger size comes first in the
    // subtraction because these are unsigned and would wrap.
    return hn > 0 && tn > 0 && hc.front() == tc.front() && (hn > tn ? hn - tn : tn - hn) <= 2;
}

// Whether `word`'s first characters are all of `start`'s.
bool beginsWith(const QString& word, const QString& start) {
    // The quick test compares code units, where "e" starts "e" plus a combining accent. Splitting
    // into characters then rules that case out.
    if (!word.startsWith(start)) return false;
    const Graphemes::Chars w = Graphemes::split(word), s = Graphemes::split(start);
    return s.size() <= w.size() && std::equal(s.begin(), s.end(), w.begin());
}

}  // namespace

QList<FixOffer> soundsLikeYourWords(const QString& text, const QStringList& vocab) {
    QList<FixOffer> offers;
    const QList<Token> typed = tokens(text);
    if (vocab.isEmpty()) return offers;
    auto span = [&](qsizetype first, qsizetype last) {
        const qsizetype start = typed[first].range.location;
        return TextRange{start, typed[last].range.end() - start};
    };

    for (const QString& term : vocab) {
        const QList<Token> x = tokens(term);
        const qsizetype n = x.size();
        // A one-word term counts only when it is unusual; longer terms always do. A text with
        // fewer words than the term has no window to compare.
        if (n == 0 || (!Cleaner::isUnusual(term) && n <= 1) || typed.size() < n) continue;
        const QString gluedTerm = glued(x, 0, n);

        QList<TextRange> covered;
        if (typed.size() > n) {
            for (qsizetype l = 0; l + n < typed.size(); ++l) {
                // For the one-word term "typescript", the typed words "type" and "script" glue to
                // the same string, so the span "type script" is offered.
                if (glued(typed, l, n + 1) != gluedTerm) continue;
                const TextRange at = span(l, l + n);
                covered.append(at);
                const QString heard = text.mid(at.location, at.length);
                offers.append(FixOffer::make(heard, heard, {term}));
            }
        }

        for (qsizetype l = 0; l + n <= typed.size(); ++l) {
            const TextRange first = typed[l].range, last = typed[l + n - 1].range;
            bool overlapsSplit = false;
            // Testing the two end words is enough: a split span is one word longer than this
            // window, so it cannot lie strictly inside it.
            for (const TextRange& c : covered) overlapsSplit = overlapsSplit || c.overlaps(first) || c.overlaps(last);
            if (overlapsSplit) continue;

            QString h, t;
            if (n == 1) {
                h = typed[l].word;
                t = x[0].word;
                // Exact matches need no offer, and words of up to three characters are too short
                // to judge by closeness.
                if (h == t || Characters::count(h) <= 3 || !near(h, t)) continue;
            } else {
                int differing = 0;
                for (qsizetype k = 0; k < n; ++k)
                    if (typed[l + k].word != x[k].word) {
                        ++differing;
                        h = typed[l + k].word;
                        t = x[k].word;
                    }
                // Exactly one word may differ. Zero means the term was typed correctly, and with
                // two the window is no longer taken for the term.
                if (differing != 1 || !alike(h, t)) continue;
            }
            // A word that only extends the other, such as "note" and "notes", is more likely
            // another form than a mishearing.
            if (beginsWith(h, t) || beginsWith(t, h)) continue;

            const TextRange at = span(l, l + n - 1);
            const QString heard = text.mid(at.location, at.length);
            bool known = false;
            // The same typed text gets no second offer here, so the earlier term in `vocab` wins.
            for (const FixOffer& offer : offers) known = known || offer.target == heard;
            if (!known) offers.append(FixOffer::make(heard, heard, {term}));
        }
    }
    return offers;
}

}  // namespace InPlaceFix
