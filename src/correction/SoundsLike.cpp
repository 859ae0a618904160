#include "correction/SoundsLike.h"

#include <QHash>
#include <QSet>
#include <algorithm>
#include <charconv>
#include <cstdio>

#include "text/Characters.h"
#include "text/Graphemes.h"
#include "text/StopWords.h"
#include "correction/Mirror.h"
#include "input/Transcriber.h"
#include "platform/SpellChecker.h"

using Graphemes::Char;
using Graphemes::Chars;

namespace SoundsLike {

QString spellLanguage() {
    const QStringList available = SpellChecker::shared().languages();
    const QString wanted = Transcriber::localeID().replace(QLatin1Char('-'), QLatin1Char('_'));
    if (available.contains(wanted)) return wanted;
    for (const QString& language : available)
        if (language.startsWith(QLatin1String("en"))) return language;
    return QStringLiteral("en");
}

namespace {

bool dictionaryWord(const QString& lower, const QString& language) {
    if (Characters::count(lower) <= 2) return true;
    if (StopWords::stop().contains(lower)) return true;
    return SpellChecker::shared().noMisspelling(lower, language);
}

// Replaces every occurrence of `pattern` (two or three characters or one) left to right.
void replaceAll(Chars& s, std::u32string_view pattern, std::u32string_view with) {
    const size_t n = pattern.size();
    if (s.size() < n) return;
    size_t first = 0;
    while (first + n <= s.size() && !std::equal(pattern.begin(), pattern.end(), s.begin() + long(first))) ++first;
    if (first + n > s.size()) return;
    Chars out(s.begin(), s.begin() + long(first));
    size_t i = first;
    while (i < s.size()) {
        if (i + n <= s.size() && s[i] == pattern[0] &&
            std::equal(pattern.begin(), pattern.end(), s.begin() + long(i))) {
            out.insert(out.end(), with.begin(), with.end());
            i += n;
        } else {
            out.push_back(s[i++]);
        }
    }
    s.swap(out);
}

bool endsWith(const Chars& s, std::u32string_view ending) {
    return s.size() >= ending.size() && std::equal(ending.rbegin(), ending.rend(), s.rbegin());
}

// The key of a word already lower-cased and reduced to letters.
Chars keyOf(Chars s) {
    if (s.size() < 2) return s;
    struct Ending {
        std::u32string_view ending, code;
    };
    static constexpr Ending endings[] = {
        {U"ough", U"O"}, {U"ture", U"CA"}, {U"tion", U"SN"}, {U"sion", U"SN"}, {U"our", U"A"}, {U"ure", U"A"},
        {U"ore", U"A"},  {U"re", U"A"},    {U"er", U"A"},    {U"or", U"A"},    {U"ar", U"A"},  {U"ur", U"A"},
        {U"ah", U"A"},   {U"a", U"A"},     {U"ey", U"I"},    {U"ie", U"I"},    {U"ee", U"I"},  {U"y", U"I"},
        {U"i", U"I"},    {U"o", U"O"},     {U"ow", U"O"},    {U"oe", U"O"},    {U"ue", U"U"},  {U"u", U"U"},
    };
    std::u32string_view code;
    for (const Ending& e : endings) {
        if (e.ending.size() + 1 < s.size() && endsWith(s, e.ending)) {
            s.resize(s.size() - e.ending.size());
            code = e.code;
            break;
        }
    }
    static constexpr std::pair<std::u32string_view, std::u32string_view> rewrites[] = {
        {U"tch", U"C"}, {U"sch", U"SK"}, {U"ph", U"f"}, {U"gh", U""},  {U"ck", U"k"}, {U"qu", U"kw"},
        {U"q", U"k"},   {U"x", U"ks"},   {U"wh", U"w"}, {U"wr", U"r"}, {U"kn", U"n"}, {U"dg", U"j"},
        {U"sh", U"S"},  {U"ch", U"C"},   {U"th", U"0"}, {U"tz", U"s"},
    };
    for (const auto& [pattern, with] : rewrites) replaceAll(s, pattern, with);
    for (size_t i = 0; i < s.size(); ++i) {
        const Char next = i + 1 < s.size() ? s[i + 1] : U' ';
        if (s[i] == U'c') {
            s[i] = (next == U'e' || next == U'i' || next == U'y') ? U's' : U'k';
        } else if (s[i] == U'z') {
            s[i] = U's';
        } else if (s[i] == U'v') {
            s[i] = U'f';
        }
    }
    Chars key;
    key.reserve(s.size() + code.size());
    for (size_t i = 0; i < s.size(); ++i) {
        const Char c = s[i];
        const bool vowel = c == U'a' || c == U'e' || c == U'i' || c == U'o' || c == U'u' || c == U'y';
        if (vowel) {
            if (i == 0) key.push_back(U'A');
        } else if (key.empty() || key.back() != c) {
            key.push_back(c);
        }
    }
    key.insert(key.end(), code.begin(), code.end());
    return key;
}

Chars lowerLetters(const QString& text) { return Graphemes::letters(Graphemes::split(text.toLower())); }

// The best similarity two strings of these lengths could have.
double similarAtMost(size_t a, size_t b) {
    const size_t longer = std::max(a, b);
    return longer == 0 ? 1.0 : 1.0 - double(longer - std::min(a, b)) / double(longer);
}

double similar(const Chars& a, const Chars& b) {
    const size_t longer = std::max(a.size(), b.size());
    if (longer == 0) return 1.0;
    return 1.0 - double(Graphemes::osaDistance(a, b)) / double(longer);
}

// A score as C's "%.2f" writes it in the C locale: exact halves round to even (0.625 is "0.62"), which
// QString::asprintf does not do.
QString twoPlaces(double value) {
    char text[32];
    const std::to_chars_result end = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 2);
    return QString::fromLatin1(text, end.ptr - text);
}

// The similarity when it reaches `needed`, else some value below it (the distance stops early).
double similarFrom(const Chars& a, const Chars& b, double needed) {
    const size_t longer = std::max(a.size(), b.size());
    if (longer == 0) return 1.0;
    const int limit = int((1.0 - needed) * double(longer) + 1e-9);
    return 1.0 - double(Graphemes::osaDistance(a, b, limit)) / double(longer);
}

}  // namespace

bool plainTerm(const QString& t) {
    bool firstDone = false;
    for (qsizetype i = 0; i < t.size(); ++i) {
        char32_t cp = t.at(i).unicode();
        if (t.at(i).isHighSurrogate() && i + 1 < t.size() && t.at(i + 1).isLowSurrogate()) {
            cp = QChar::surrogateToUcs4(t.at(i), t.at(i + 1));
            ++i;
        }
        const bool letter = Graphemes::isLetter(cp);
        if (!firstDone) {
            if (!letter) return false;
            firstDone = true;
        } else if (!letter && cp != U' ' && cp != U'\'' && cp != U'\u2019' && cp != U'-') {
            return false;
        }
    }
    return firstDone;
}

namespace {

// The stem of a lower-cased word: one ending removed while 4 characters stay, then letters only.
Chars baseOf(Chars w) {
    for (Char& c : w)
        if (c == U'\u2019') c = U'\'';
    static constexpr std::u32string_view endings[] = {U"'s",   U"ize",  U"ise", U"izing", U"ising",
                                                      U"ized", U"ised", U"es",  U"s"};
    for (std::u32string_view e : endings) {
        if (e.size() + 3 < w.size() && endsWith(w, e)) {
            w.resize(w.size() - e.size());
            break;
        }
    }
    return Graphemes::letters(w);
}

bool beginsWith(const Chars& a, const Chars& b) {
    const size_t n = std::min(a.size(), b.size());
    return std::equal(a.begin(), a.begin() + long(n), b.begin());
}

int blankParts(const QString& t) {
    int parts = 0;
    bool inPart = false;
    for (QChar c : t) {
        const bool blank = c == QLatin1Char(' ');
        if (!blank && !inPart) ++parts;
        inPart = !blank;
    }
    return parts;
}

struct Term {
    QString term;
    QString lower;
    Chars letters;
    Chars key;
    Chars base;  // of the letters
    int parts = 0;
    bool inText = false;  // the lower-cased term is one of the text's words
};

QList<Term> prepare(const QStringList& terms, const QString& language) {
    QList<Term> out;
    out.reserve(terms.size());
    QSet<QString> seen;
    seen.reserve(terms.size());
    for (const QString& given : terms) {
        const QString t = given.trimmed();
        const QString lower = t.toLower();
        Term term;
        term.letters = Graphemes::letters(Graphemes::split(lower));
        if (term.letters.size() < 5) continue;
        if (seen.contains(lower)) continue;
        seen.insert(lower);
        if (!plainTerm(t)) continue;
        term.parts = blankParts(t);
        if (term.parts > 3) continue;
        if (term.parts == 1) {
            if (!Graphemes::startsUpper(t) && dictionaryWord(lower, language)) continue;
            if (StopWords::stop().contains(lower) || Mirror::uiWords().contains(lower)) continue;
        }
        term.term = t;
        term.lower = lower;
        term.key = keyOf(term.letters);
        term.base = baseOf(term.letters);
        out.append(std::move(term));
    }
    return out;
}

bool whitespaceOnly(const QString& s) {
    for (QChar c : s)
        if (!c.isSpace()) return false;
    return true;
}

}  // namespace

QList<Token> tokens(const QString& text) {
    QList<Token> out;
    const qsizetype n = text.size();
    auto pointAt = [&](qsizetype i, qsizetype* width) -> char32_t {
        if (text.at(i).isHighSurrogate() && i + 1 < n && text.at(i + 1).isLowSurrogate()) {
            *width = 2;
            return QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
        }
        *width = 1;
        return text.at(i).unicode();
    };
    qsizetype i = 0;
    while (i < n) {
        qsizetype width = 1;
        const char32_t cp = pointAt(i, &width);
        if (!Graphemes::isLetter(cp)) {
            i += width;
            continue;
        }
        const qsizetype start = i;
        i += width;
        while (i < n) {
            const char32_t next = pointAt(i, &width);
            if (!Graphemes::isLetter(next) && next != U'\'' && next != U'\u2019' && next != U'-') break;
            i += width;
        }
        out.append(Token{text.mid(start, i - start), TextRange{start, i - start}});
    }
    return out;
}

QString key(const QString& word) { return Graphemes::text(keyOf(lowerLetters(word))); }

int distance(const QString& a, const QString& b) {
    return Graphemes::osaDistance(Graphemes::split(a), Graphemes::split(b));
}

double similarity(const QString& a, const QString& b) { return similar(Graphemes::split(a), Graphemes::split(b)); }

bool isWord(const QString& word) { return dictionaryWord(word.toLower(), spellLanguage()); }

QString base(const QString& word) { return Graphemes::text(baseOf(Graphemes::split(word.toLower()))); }

QList<Hit> hits(const QString& text, const QStringList& termList) {
    const QList<Token> words = tokens(text);
    if (words.isEmpty() || termList.isEmpty()) return {};
    const QString language = spellLanguage();
    QList<Term> terms = prepare(termList, language);
    if (terms.isEmpty()) return {};

    QSet<QString> lowerTerms, termWords, textWords;
    lowerTerms.reserve(terms.size());
    termWords.reserve(terms.size() * 2);
    textWords.reserve(words.size());
    // Terms by the first character of their key: a window is only compared with keys that begin alike.
    QHash<Char, QList<int>> byKeyStart;
    for (int t = 0; t < terms.size(); ++t) {
        lowerTerms.insert(terms[t].lower);
        for (const QString& piece : terms[t].lower.split(QLatin1Char(' '), Qt::SkipEmptyParts))
            if (Characters::count(piece) > 2) termWords.insert(piece);
        byKeyStart[terms[t].key.empty() ? Char(0) : terms[t].key.front()].append(t);
    }
    QList<QString> lowerWords;
    lowerWords.reserve(words.size());
    for (const Token& w : words) {
        lowerWords.append(w.word.toLower());
        textWords.insert(lowerWords.back());
    }
    for (Term& term : terms) term.inText = term.parts == 1 && textWords.contains(term.lower);
    QHash<QString, bool> known;
    auto ordinary = [&](const QString& lower) {
        auto it = known.constFind(lower);
        if (it != known.constEnd()) return *it;
        const bool result = dictionaryWord(lower, language);
        known.insert(lower, result);
        return result;
    };
    const bool debug = qEnvironmentVariableIsSet("SOUNDS_DEBUG");
    const auto& stop = StopWords::stop();

    QList<Hit> candidates;
    const int count = int(words.size());
    for (int i = 0; i < count; ++i) {
        for (int size = 1; size <= 3 && i + size <= count; ++size) {
            const Token& firstWord = words[i];
            const Token& lastWord = words[i + size - 1];
            const TextRange range{firstWord.range.location, lastWord.range.end() - firstWord.range.location};
            if (size > 1) {
                bool gapsBlank = true;
                for (int k = i; k < i + size - 1 && gapsBlank; ++k) {
                    const qsizetype from = words[k].range.end();
                    gapsBlank = whitespaceOnly(text.mid(from, words[k + 1].range.location - from));
                }
                if (!gapsBlank) continue;
                QString rest = text.mid(range.location, range.length);
                for (int k = i; k < i + size; ++k) rest.remove(words[k].word);
                if (!whitespaceOnly(rest)) continue;
                const QString& a = lowerWords[i];
                const QString& b = lowerWords[i + size - 1];
                if (stop.contains(a) || stop.contains(b)) continue;
                if (Characters::count(a) < 3 || Characters::count(b) < 3) continue;
            }
            bool already = false;
            if (size == 1) {
                already = lowerTerms.contains(lowerWords[i]);
            } else {
                already = true;
                for (int k = i; k < i + size && already; ++k)
                    already = termWords.contains(lowerWords[k]) || lowerTerms.contains(lowerWords[k]);
                for (int from = i; from < i + size && !already; ++from) {
                    QString run;
                    for (int to = from; to < i + size && !already; ++to) {
                        run += (to > from ? QStringLiteral(" ") : QString()) + lowerWords[to];
                        already = lowerTerms.contains(run);
                    }
                }
            }
            if (already) continue;
            bool unusual = false;
            for (int k = i; k < i + size && !unusual; ++k) unusual = !ordinary(lowerWords[k]);
            // Without the debug lines, a window that cannot be accepted need not be looked at further.
            if (!debug && !unusual && size == 1) continue;
            const QChar before = range.location > 0 ? text.at(range.location - 1) : QLatin1Char(' ');
            const QString after = range.end() < text.size() ? text.mid(range.end(), 2) : QStringLiteral(" ");
            if (QStringLiteral("@/._\\:#").contains(before)) continue;
            if (QStringLiteral("@_/").contains(after.at(0))) continue;
            if (after.size() == 2 && (after.at(0) == QLatin1Char('.') || after.at(0) == QLatin1Char(':')) &&
                after.at(1).isLetter())
                continue;
            QStringList windowWords;
            for (int k = i; k < i + size; ++k) windowWords << words[k].word;
            const QString heard = windowWords.join(QLatin1Char(' '));
            const Chars heardLetters = lowerLetters(heard);
            if (heardLetters.size() < 4) continue;
            const Chars heardKey = keyOf(heardLetters);
            const QString heardLower = heard.toLower();
            const Chars heardBase = size == 1 ? baseOf(heardLetters) : Chars();
            const auto bucket = byKeyStart.constFind(heardKey.empty() ? Char(0) : heardKey.front());
            if (bucket == byKeyStart.constEnd()) continue;
            const double needed = debug ? 0.5 : (unusual ? 0.67 : 0.9);
            const double neededLetters = debug ? 0.0 : (unusual ? 0.4 : 0.75);
            for (int t : *bucket) {
                const Term& term = terms[t];
                if (heardLower == term.lower) continue;
                if (size == 1 && term.inText) continue;
                if (size == 1 && beginsWith(heardBase, term.base)) continue;
                const double ratio = double(heardLetters.size()) / double(term.letters.size());
                if (ratio < 0.6 || ratio > 1.6) continue;
                if (heardKey.empty() != term.key.empty()) continue;
                if (similarAtMost(heardKey.size(), term.key.size()) < needed) continue;
                if (similarAtMost(heardLetters.size(), term.letters.size()) < neededLetters) continue;
                const double sound = similarFrom(heardKey, term.key, needed);
                if (sound < needed) continue;
                const double letters = similarFrom(heardLetters, term.letters, neededLetters);
                if (letters < neededLetters) continue;
                if (debug) {
                    const QString line = QStringList{QStringLiteral("   "),
                                                     heard,
                                                     QStringLiteral("~"),
                                                     term.term,
                                                     Graphemes::text(heardKey),
                                                     Graphemes::text(term.key),
                                                     twoPlaces(sound) + QLatin1Char('/') + twoPlaces(letters),
                                                     unusual ? QString() : QStringLiteral("(words)")}
                                             .join(QLatin1Char(' ')) +
                                         QLatin1Char('\n');
                    std::fputs(line.toUtf8().constData(), stdout);
                }
                const bool accepted =
                    unusual ? (sound >= 0.67 && letters >= 0.4) : (size >= 2 && sound >= 0.9 && letters >= 0.75);
                if (!accepted) continue;
                const bool sure = unusual && sound >= 0.8 && letters >= 0.45 && (letters >= 0.7 || term.key.size() > 3);
                candidates.append(Hit{range, text.mid(range.location, range.length), term.term, sound, letters, sure});
            }
        }
    }
    if (debug) std::fflush(stdout);

    std::stable_sort(candidates.begin(), candidates.end(), [](const Hit& a, const Hit& b) {
        if (a.sure != b.sure) return a.sure;
        if (a.sound != b.sound) return a.sound > b.sound;
        return a.letters > b.letters;
    });
    QList<Hit> kept;
    for (const Hit& candidate : candidates) {
        bool free = true;
        for (const Hit& k : kept)
            if (k.range.overlaps(candidate.range)) {
                free = false;
                break;
            }
        if (free) kept.append(candidate);
    }
    std::stable_sort(kept.begin(), kept.end(),
                     [](const Hit& a, const Hit& b) { return a.range.location < b.range.location; });
    return kept;
}

std::pair<QString, QList<Hit>> snap(const QString& text, const QStringList& terms) {
    QList<Hit> sure;
    for (const Hit& h : hits(text, terms))
        if (h.sure) sure.append(h);
    if (sure.isEmpty()) return {text, {}};
    QString out = text;
    for (auto it = sure.crbegin(); it != sure.crend(); ++it)
        out.replace(it->range.location, it->range.length, it->right);
    return {out, sure};
}

QList<FixOffer> offers(const QString& text, const QStringList& terms) {
    QList<FixOffer> out;
    for (const Hit& h : hits(text, terms))
        if (!h.sure) out.append(FixOffer::make(h.heard, h.heard, {h.right}));
    return out;
}

}  // namespace SoundsLike
