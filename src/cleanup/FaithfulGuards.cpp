#include "cleanup/FaithfulGuards.h"

#include <QHash>
#include <QSet>
#include <algorithm>
#include <vector>

#include "cleanup/TextForms.h"
#include "core/Log.h"
#include "text/Characters.h"
#include "text/Graphemes.h"
#include "correction/InPlaceFix.h"
#include "correction/SoundsLike.h"

namespace Cleaner {

namespace {

const QSet<QString>& stopWords() {
    static const QSet<QString> words{
        "the",  "a",    "an",     "and",      "or",        "but",    "to",   "of",   "in",  "on",   "at",
        "for",  "with", "is",     "are",      "was",       "were",   "be",   "it",   "its", "it's", "this",
        "that", "i",    "i'm",    "i'll",     "i've",      "you",    "your", "we",   "me",  "my",   "so",
        "if",   "as",   "by",     "do",       "can",       "will",   "um",   "uh",   "er",  "erm",  "ah",
        "like", "just", "really", "actually", "basically", "well",   "yeah", "okay", "ok",  "know", "mean",
        "sort", "kind", "also",   "then",     "there",     "they",   "them", "have", "has", "had",  "not",
        "no",   "yes",  "please", "would",    "could",     "should", "what", "how"};
    return words;
}

const QSet<QString>& numberWords() {
    static const QSet<QString> words{
        "zero",     "one",      "two",      "three",   "four",     "five",     "six",     "seven",   "eight",
        "nine",     "ten",      "eleven",   "twelve",  "thirteen", "fourteen", "fifteen", "sixteen", "seventeen",
        "eighteen", "nineteen", "twenty",   "thirty",  "forty",    "fifty",    "sixty",   "seventy", "eighty",
        "ninety",   "hundred",  "thousand", "million", "first",    "second",   "third",   "percent", "dollars"};
    return words;
}

bool allNumeric(const QString& word) {
    const Graphemes::Chars chars = Graphemes::split(word);
    if (chars.empty()) return false;
    for (Graphemes::Char c : chars)
        if (!Graphemes::isNumber(c)) return false;
    return true;
}

qsizetype length(const QString& w) { return Characters::count(w); }

// A word of a plain word list (already lower case), with what the comparisons need of it.
struct Word {
    QString text;
    Graphemes::Chars chars;
    Graphemes::Chars key;  // filled only where sound is compared

    explicit Word(const QString& w, bool withKey = false) : text(w), chars(Graphemes::split(w)) {
        if (withKey) key = Graphemes::split(SoundsLike::key(w));
    }
    size_t size() const { return chars.size(); }
};

// The first 4 characters equal (the whole word when shorter).
bool samePrefix(const Word& a, const Word& b) {
    const size_t n = std::min<size_t>(a.size(), 4);
    return n == std::min<size_t>(b.size(), 4) &&
           std::equal(a.chars.begin(), a.chars.begin() + long(n), b.chars.begin());
}

bool soundAlike(const Word& a, const Word& b) {
    const size_t longer = std::max(a.key.size(), b.key.size());
    if (longer == 0) return true;
    return 1.0 - double(Graphemes::osaDistance(a.key, b.key)) / double(longer) >= 0.8;
}

QStringList spaceWords(const QString& text) { return text.split(QLatin1Char(' '), Qt::SkipEmptyParts); }

// How many pieces `text` falls into when cut at `part`: one more than its non-overlapping occurrences.
qsizetype pieces(const QString& text, const QString& part) {
    if (part.isEmpty()) return 1;
    qsizetype count = 1;
    for (qsizetype at = text.indexOf(part); at >= 0; at = text.indexOf(part, at + part.size())) ++count;
    return count;
}

// Written more times than said: the sentences of more than three words that repeat.
bool repeatsSentence(const QString& heard, const QString& written) {
    QHash<QString, int> groups;
    QString piece;
    auto close = [&] {
        const QString sentence = TextForms::lower(piece.trimmed());
        if (spaceWords(sentence).size() > 3) ++groups[sentence];
        piece.clear();
    };
    for (QChar c : written) {
        if (c == QLatin1Char('.') || c == QLatin1Char('?') || c == QLatin1Char('!') || c == QLatin1Char('\n')) {
            close();
        } else {
            piece += c;
        }
    }
    close();
    const QString said = TextForms::lower(heard);
    for (auto it = groups.cbegin(); it != groups.cend(); ++it)
        if (it.value() >= 2 && it.value() >= pieces(said, it.key())) return true;
    return false;
}

QString percent(double share) { return QString::asprintf("%.0f%%", share * 100.0); }

// Lower-cased, letters, numbers and blanks only, blanks collapsed.
QString sentenceKey(const QString& text) {
    Graphemes::Chars kept;
    for (Graphemes::Char c : Graphemes::split(TextForms::lower(text)))
        if (Graphemes::isLetter(c) || Graphemes::isNumber(c) || c == U' ') kept.push_back(c);
    return spaceWords(Graphemes::text(kept)).join(QLatin1Char(' '));
}

// White space as the sentence pattern's \s reads it.
bool patternSpace(QChar c) {
    const char16_t u = c.unicode();
    return u == '\t' || u == '\n' || u == '\f' || u == '\r' || c.category() == QChar::Separator_Space ||
           c.category() == QChar::Separator_Line || c.category() == QChar::Separator_Paragraph;
}

bool mark(QChar c) { return c == QLatin1Char('.') || c == QLatin1Char('?') || c == QLatin1Char('!'); }

// The successive matches of [^.?!\n]+[.?!]*\s* over the text.
QStringList sentences(const QString& text) {
    QStringList out;
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        if (mark(text.at(i)) || text.at(i) == QLatin1Char('\n')) {
            ++i;
            continue;
        }
        const qsizetype start = i;
        while (i < n && !mark(text.at(i)) && text.at(i) != QLatin1Char('\n')) ++i;
        while (i < n && mark(text.at(i))) ++i;
        while (i < n && patternSpace(text.at(i))) ++i;
        out << text.mid(start, i - start);
    }
    return out;
}

}  // namespace

bool faithful(const QString& heard, const QString& written, const QStringList& names) {
    const QStringList heardWords = TextForms::plainWords(heard);
    const QStringList writtenWords = TextForms::plainWords(written);
    const QSet<QString> heardSet(heardWords.cbegin(), heardWords.cend());
    const QSet<QString> writtenSet(writtenWords.cbegin(), writtenWords.cend());
    QSet<QString> nameWords;
    for (const QString& name : names)
        for (const QString& w : TextForms::plainWords(name)) nameWords.insert(w);

    QStringList heardContent, writtenContent;
    for (const QString& w : heardWords)
        if (!stopWords().contains(w)) heardContent << w;
    for (const QString& w : writtenWords)
        if (!stopWords().contains(w)) writtenContent << w;
    if (heardContent.isEmpty() || writtenContent.isEmpty()) return true;

    bool heardNumber = false;
    for (const QString& h : heardWords) heardNumber = heardNumber || numberWords().contains(h) || allNumeric(h);
    std::vector<Word> distinctHeard;
    {
        QSet<QString> met;
        for (const QString& h : heardWords)
            if (!met.contains(h)) {
                met.insert(h);
                distinctHeard.emplace_back(h, true);
            }
    }

    QStringList fresh;
    for (const QString& text : writtenContent) {
        if (heardSet.contains(text) || nameWords.contains(text)) continue;
        if (allNumeric(text)) {
            if (!heardNumber) fresh << text;
            continue;
        }
        const Word w(text, true);
        bool matched = false;
        for (const Word& h : distinctHeard) {
            const bool spelt =
                h.size() >= 3 && w.size() >= 3 && (InPlaceFix::near(h.chars, w.chars) || samePrefix(h, w));
            if (spelt || (h.size() > 3 && soundAlike(h, w))) {
                matched = true;
                break;
            }
        }
        if (!matched) fresh << text;
    }

    std::vector<Word> writtenDistinct;
    for (const QString& w : writtenSet) writtenDistinct.emplace_back(w);
    qsizetype kept = 0;
    for (const QString& text : heardContent) {
        bool found = writtenSet.contains(text);
        const Word h(text);
        for (size_t i = 0; !found && i < writtenDistinct.size(); ++i) {
            const Word& w = writtenDistinct[i];
            found = InPlaceFix::near(w.chars, h.chars) || (w.size() >= 4 && h.size() >= 4 && samePrefix(w, h));
        }
        if (found) ++kept;
    }

    const double keptShare = double(kept) / double(heardContent.size());
    const double newShare = double(fresh.size()) / double(writtenContent.size());
    const bool repeated = repeatsSentence(heard, written);
    const bool many = heardContent.size() >= 4;
    const bool fewNew = fresh.size() < 2 || newShare <= (many ? 0.25 : 0.34);
    if (!repeated && keptShare >= (many ? 0.6 : 0.5) && fewNew) return true;

    slog(QStringLiteral("write-up didn't match what you said (kept %1, new words %2%3: %4): typing your words as heard")
             .arg(percent(keptShare), percent(newShare), repeated ? QStringLiteral(", repeated a sentence") : QString(),
                  fresh.mid(0, 6).join(QLatin1Char(' '))));
    return false;
}

bool keepsWords(const QString& heard, const QString& groomed) {
    static const QSet<QString> small{"um",       "uh",        "er",      "erm",   "ah",   "like", "just", "really",
                                     "actually", "basically", "so",      "and",   "then", "the",  "a",    "an",
                                     "you",      "know",      "mean",    "kind",  "sort", "of",   "yeah", "okay",
                                     "ok",       "well",      "whatnot", "stuff", "that", "it",   "is",   "was"};
    QStringList content;
    for (const QString& w : TextForms::words(heard))
        if (!small.contains(w) && length(w) > 3) content << w;
    if (content.size() < 6) return true;

    static const QStringList markers{"actually", "make that",    "no wait",     "i mean",
                                     "sorry",    "scratch that", "change that", "rather"};
    const QString said = TextForms::lower(heard);
    bool corrected = false;
    for (const QString& m : markers) corrected = corrected || said.contains(m);

    const QStringList groomedWords = TextForms::words(groomed);
    const QSet<QString> present(groomedWords.cbegin(), groomedWords.cend());
    qsizetype kept = 0;
    for (const QString& w : content)
        if (present.contains(w)) ++kept;
    const double share = double(kept) / double(content.size());
    const int asked = int(heard.count(QLatin1Char('?')));
    const int answered = int(groomed.count(QLatin1Char('?')));
    if (share >= (corrected ? 0.6 : 0.85) && answered >= asked) return true;

    slog(QStringLiteral("groom dropped too much (kept %1 of your words, questions %2\u2192%3): using light clean-up")
             .arg(percent(share), QString::number(asked), QString::number(answered)));
    return false;
}

QString dropCopied(const QString& groomed, const QString& said, const QStringList& context) {
    const QString saidKey = sentenceKey(said);
    QStringList contextKeys;
    for (const QString& c : context) contextKeys << sentenceKey(c);

    QHash<QString, int> seen;
    QString out;
    for (const QString& sentence : sentences(groomed)) {
        const QString key = sentenceKey(sentence);
        if (spaceWords(key).size() < 4) {
            out += sentence;
            continue;
        }
        bool fromContext = false;
        for (const QString& c : contextKeys) fromContext = fromContext || c.contains(key);
        fromContext = fromContext && !saidKey.contains(key);
        const int count = ++seen[key];
        const bool keep = count == 1 ? !fromContext : (!fromContext && count < pieces(saidKey, key));
        if (keep) {
            out += sentence;
        } else {
            slog(QStringLiteral("write-up: dropped a copied sentence (") +
                 (fromContext ? QStringLiteral("from the context") : QStringLiteral("typed twice")) + QLatin1Char(')'));
        }
    }
    return out.trimmed();
}

}  // namespace Cleaner
