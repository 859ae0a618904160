/*
 * Turns text into numbers, one for each character a reader sees, and back again, and measures edit
 * distance over those numbers. Text goes through split, which composes it and hands each cluster
 * to intern; a cluster longer than one code point gets an id from a table that belongs to the
 * thread. The text, first and property functions look such ids up in the same table, so the
 * numbers must be used on the thread that made them. Plain text below U+0300 skips both
 * normalization and boundary search.
 */
#include "text/Graphemes.h"

#include <unicode/uchar.h>

#include <QHash>
#include <QTextBoundaryFinder>
#include <algorithm>
#include <limits>

#include "text/Characters.h"

namespace {
// Below U+0300 no code point combines with its neighbours, except CR LF.
bool simple(const QString& text) {
    // Surrogates lie above the limit too, so an emoji takes the slow path, while a precomposed é
    // (U+00E9) stays on the fast one. A carriage return on its own is also sent the slow way,
    // which costs time but not correctness.
    for (QChar c : text)
        if (c.unicode() >= 0x300 || c == QLatin1Char('\r')) return false;
    return true;
}
}  // namespace

// Counting sits beside splitting so both see the same characters.
namespace Characters {

int count(const QString& text) {
    if (simple(text)) return int(text.size());
    // Composed and decomposed spellings of a character are the same character.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.normalized(QString::NormalizationForm_C));
    int n = 0;
    while (finder.toNextBoundary() != -1) ++n;
    return n;
}

// Works on the text as spelled, without composing it, so the part kept is unchanged. For "abc" the
// boundaries are 1 and 2, leaving "b"; for "ab" both are 1 and for "a" they are 1 and 0, so both
// give an empty string.
QString dropFirstAndLast(const QString& text) {
    if (text.isEmpty()) return text;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    const qsizetype first = finder.toNextBoundary();
    finder.toEnd();
    const qsizetype last = finder.toPreviousBoundary();
    if (first < 0 || last < 0 || last <= first) return QString();
    return text.mid(first, last - first);
}

QString composed(const QString& text) {
    for (QChar c : text)
        if (c.unicode() >= 0x300) return text.normalized(QString::NormalizationForm_C);
    return text;
}

}  // namespace Characters

namespace Graphemes {

namespace {

// One past U+10FFFF, the last code point, so a cluster id can't be mistaken for a character.
constexpr Char firstCluster = 0x110000;

// The two members are inverses: ids[texts[i]] is firstCluster + i. Entries are only appended,
// since removing or reordering them would change what ids already handed out mean.
struct Interned {
    QHash<QString, Char> ids;
    std::vector<QString> texts;
};

Interned& interned() {
    thread_local Interned table;
    return table;
}

// Single code points stand for themselves and never enter the table. The first longer cluster a
// thread meets, say CR LF, gets 0x110000, the next new one 0x110001, and a repeat gets its earlier
// id.
Char intern(const QString& cluster) {
    if (cluster.size() == 1) return cluster.at(0).unicode();
    if (cluster.size() == 2 && cluster.at(0).isHighSurrogate() && cluster.at(1).isLowSurrogate())
        return QChar::surrogateToUcs4(cluster.at(0), cluster.at(1));
    Interned& table = interned();
    auto it = table.ids.constFind(cluster);
    if (it != table.ids.constEnd()) return *it;
    const Char id = firstCluster + Char(table.texts.size());
    table.texts.push_back(cluster);
    table.ids.insert(cluster, id);
    return id;
}

}  // namespace

Chars split(const QString& text) {
    Chars out;
    out.reserve(size_t(text.size()));
    if (simple(text)) {
        for (QChar c : text) out.push_back(c.unicode());
        return out;
    }
    // Composed and decomposed spellings of a character are the same character.
    const QString composed = text.normalized(QString::NormalizationForm_C);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, composed);
    qsizetype start = 0;
    while (true) {
        const qsizetype end = finder.toNextBoundary();
        if (end < 0) break;
        if (end > start) out.push_back(intern(composed.mid(start, end - start)));
        start = end;
    }
    return out;
}

// An id this thread's table doesn't hold gives an empty string.
QString text(Char c) {
    if (c < firstCluster) return QString::fromUcs4(&c, 1);
    const Interned& table = interned();
    const size_t index = c - firstCluster;
    return index < table.texts.size() ? table.texts[index] : QString();
}

QString text(const Chars& chars) {
    QString out;
    out.reserve(qsizetype(chars.size()));
    for (Char c : chars) {
        // Handled inline to avoid building a temporary string for each ordinary character.
        if (c < 0x10000) {
            out.append(QChar(char16_t(c)));
        } else {
            out.append(text(c));
        }
    }
    return out;
}

char32_t first(Char c) {
    if (c < firstCluster) return c;
    const QString t = text(c);
    if (t.isEmpty()) return 0;
    return t.size() > 1 && t.at(0).isHighSurrogate() ? QChar::surrogateToUcs4(t.at(0), t.at(1)) : t.at(0).unicode();
}

// The mask holds a single bit for the code point's category, so one AND tests all the letter
// categories together.
bool isLetter(Char c) { return (U_GET_GC_MASK(UChar32(first(c))) & U_GC_L_MASK) != 0; }

bool isNumber(Char c) { return (U_GET_GC_MASK(UChar32(first(c))) & U_GC_N_MASK) != 0; }

// The second test compares the character's whole text. Requiring lower-casing to change it keeps
// out digits and punctuation, which upper-casing also leaves alone.
bool isUpper(Char c) {
    const UChar32 cp = UChar32(first(c));
    if (u_isUUppercase(cp)) return true;
    const QString t = text(c);
    return t.toUpper() == t && t.toLower() != t;
}

bool startsUpper(const QString& text) {
    if (text.isEmpty()) return false;
    const QChar c = text.at(0);
    const Char cp = c.isHighSurrogate() && text.size() > 1 ? QChar::surrogateToUcs4(c, text.at(1)) : c.unicode();
    return isUpper(cp);
}

Chars letters(const Chars& chars) {
    Chars out;
    out.reserve(chars.size());
    for (Char c : chars)
        if (isLetter(c)) out.push_back(c);
    return out;
}

// The qualified name is needed because the parameter `text` hides the function.
QString letters(const QString& text) { return Graphemes::text(letters(split(text))); }

// n must not be negative, as it is converted to an unsigned size. The result is in composed form,
// even when nothing is cut off.
QString prefix(const QString& text, qsizetype n) {
    Chars chars = split(text);
    if (qsizetype(chars.size()) > n) chars.resize(size_t(n));
    return Graphemes::text(chars);
}

// One below the maximum, so that limit + 1 doesn't overflow.
int osaDistance(const Chars& a, const Chars& b) { return osaDistance(a, b, std::numeric_limits<int>::max() - 1); }

int osaDistance(const Chars& a, const Chars& b, int limit) {
    const size_t n = a.size(), m = b.size();
    if (n == 0) return std::min(int(m), limit + 1);
    if (m == 0) return std::min(int(n), limit + 1);
    // Each extra character costs at least one edit: lengths 3 and 7 with a limit of 2 answer 3 at
    // once.
    if (int(n > m ? n - m : m - n) > limit) return limit + 1;
    // Three rows are enough: the transposition looks two rows back. Reused: this runs in hot loops.
    thread_local std::vector<int> twoBack, back, row;
    twoBack.assign(m + 1, 0);
    back.resize(m + 1);
    row.resize(m + 1);
    for (size_t j = 0; j <= m; ++j) back[j] = int(j);
    for (size_t i = 1; i <= n; ++i) {
        row[0] = int(i);
        for (size_t j = 1; j <= m; ++j) {
            const int cost = a[i - 1] == b[j - 1] ? 0 : 1;
            int best = std::min({back[j] + 1, row[j - 1] + 1, back[j - 1] + cost});
            // For "ab" and "ba" the last cell would be 2 by the usual three edits, but the swap
            // adds 1 to the 0 two rows back and gives 1.
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                best = std::min(best, twoBack[j - 2] + 1);
            row[j] = best;
        }
        // Every path goes through this row or the one before it (a transposition skips one row).
        const int least =
            std::min(*std::min_element(row.begin(), row.end()), *std::min_element(back.begin(), back.end()));
        if (least > limit) return limit + 1;
        // After both swaps twoBack holds the former back, back holds the row just filled, and row
        // gets the oldest buffer to overwrite. The answer is therefore read from back.
        std::swap(twoBack, back);
        std::swap(back, row);
    }
    return std::min(back[m], limit + 1);
}

// Keeps a single row. Before row[j] is overwritten its old value is saved, first as `above` and
// then as the `diagonal` of the next column; "ab" to "ba" costs 2 here.
int levenshtein(const Chars& a, const Chars& b) {
    const size_t n = a.size(), m = b.size();
    if (n == 0) return int(m);
    if (m == 0) return int(n);
    thread_local std::vector<int> row;
    row.resize(m + 1);
    for (size_t j = 0; j <= m; ++j) row[j] = int(j);
    for (size_t i = 1; i <= n; ++i) {
        int diagonal = row[0];
        row[0] = int(i);
        for (size_t j = 1; j <= m; ++j) {
            const int above = row[j];
            row[j] = std::min({above + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[m];
}

}  // namespace Graphemes
