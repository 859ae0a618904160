/*
 * Walks UTF-16 text by whole code points, so that a surrogate pair is tested as one character and
 * never cut in half. Trimming moves an index inwards from each end, and splitting remembers where
 * the current word began; both then cut the original text at those indexes. Case mapping goes
 * through ICU with the root locale, so its result does not depend on the user's language.
 */
#include "text/UnicodeText.h"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/ustring.h>

#include <QTextBoundaryFinder>

namespace {

const char16_t* units(const QString& s) { return reinterpret_cast<const char16_t*>(s.utf16()); }

bool matches(char32_t c, UnicodeText::Trim what) {
    switch (what) {
        case UnicodeText::Trim::whiteSpace:
            return UnicodeText::isWhiteSpace(c);
        case UnicodeText::Trim::punctuation:
            return UnicodeText::isPunctuation(c);
        case UnicodeText::Trim::whiteSpaceAndPunctuation:
            return UnicodeText::isWhiteSpace(c) || UnicodeText::isPunctuation(c);
    }
    return false;
}

QString mapCase(const QString& text, bool toUpper) {
    if (text.isEmpty()) return text;
    // ICU works on its own copy, because a full mapping can change the length: "ß" is one unit and
    // its upper case "SS" is two.
    icu::UnicodeString s(units(text), int32_t(text.size()));
    if (toUpper)
        s.toUpper(icu::Locale::getRoot());
    else
        s.toLower(icu::Locale::getRoot());
    return QString(reinterpret_cast<const QChar*>(s.getBuffer()), s.length());
}

}  // namespace

namespace UnicodeText {

bool isWhiteSpace(char32_t c) { return u_isUWhiteSpace(UChar32(c)); }

// Covers the Unicode punctuation categories only; symbols such as "$" and "+" are not among them.
bool isPunctuation(char32_t c) { return u_ispunct(UChar32(c)); }

QString trimmed(const QString& text, Trim what) {
    const char16_t* s = units(text);
    const int32_t n = int32_t(text.size());
    int32_t start = 0;
    while (start < n) {
        UChar32 c;
        int32_t next = start;
        // Steps over one or two units. It moves a copy of the index, so start still points at the
        // first character to keep when the loop breaks.
        U16_NEXT(s, next, n, c);
        if (!matches(char32_t(c), what)) break;
        start = next;
    }
    int32_t end = n;
    while (end > start) {
        UChar32 c;
        int32_t prev = end;
        // Reads backwards but not past start, so a text made up wholly of trimmed characters ends
        // with end equal to start and gives an empty result.
        U16_PREV(s, start, prev, c);
        if (!matches(char32_t(c), what)) break;
        end = prev;
    }
    // For "  hi " start is 2 and end is 4, so two units from offset 2 are kept. A text with
    // nothing to trim comes back as it is.
    return (start == 0 && end == n) ? text : text.mid(start, end - start);
}

QString trimmedBlanks(const QString& text) {
    qsizetype start = 0, end = text.size();
    auto blank = [](QChar c) { return c == u' ' || c == u'\t'; };
    while (start < end && blank(text[start])) ++start;
    while (end > start && blank(text[end - 1])) --end;
    return text.mid(start, end - start);
}

bool isBlank(const QString& text) { return trimmed(text).isEmpty(); }

QStringList words(const QString& text) {
    QStringList out;
    const char16_t* s = units(text);
    const int32_t n = int32_t(text.size());
    int32_t wordStart = -1;
    for (int32_t i = 0; i < n;) {
        const int32_t at = i;
        UChar32 c;
        U16_NEXT(s, i, n, c);
        if (isWhiteSpace(char32_t(c))) {
            // A second blank in a row finds wordStart at -1 and adds nothing. In "a  bc" the blank
            // at 1 closes "a", the one at 2 is skipped, and "bc" starts at 3.
            if (wordStart >= 0) out.append(text.mid(wordStart, at - wordStart));
            wordStart = -1;
        } else if (wordStart < 0) {
            wordStart = at;
        }
    }
    // The last word has no blank after it to close it, so it is added here.
    if (wordStart >= 0) out.append(text.mid(wordStart));
    return out;
}

QString lower(const QString& text) { return mapCase(text, false); }

QString upper(const QString& text) { return mapCase(text, true); }

QString upperFirst(const QString& text) {
    if (text.isEmpty()) return text;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    // A grapheme can span several code points, so a letter followed by combining accents is
    // upper-cased together with them.
    qsizetype firstEnd = finder.toNextBoundary();
    if (firstEnd < 0) firstEnd = text.size();
    return upper(text.left(firstEnd)) + text.mid(firstEnd);
}

char32_t firstCodePoint(const QString& text) {
    if (text.isEmpty()) return 0;
    const char16_t* s = units(text);
    int32_t i = 0;
    UChar32 c;
    U16_NEXT(s, i, int32_t(text.size()), c);
    return char32_t(c);
}

}  // namespace UnicodeText
