#include "cleanup/UnicodeText.h"

#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/ustring.h>

#include <memory>

namespace {

const char16_t* units(const QString& s) { return reinterpret_cast<const char16_t*>(s.utf16()); }

// One character iterator per thread: creating one costs far more than using it.
icu::BreakIterator* characterIterator() {
    thread_local std::unique_ptr<icu::BreakIterator> it = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> made(
            icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
        if (U_FAILURE(status)) made.reset();
        return made;
    }();
    return it.get();
}

// Calls `visit` with the end of each user-perceived character in turn until it returns false. False when
// ICU could not segment the text.
template <typename Visit>
bool eachBoundary(const QString& text, Visit visit) {
    icu::BreakIterator* it = characterIterator();
    if (!it) return false;
    UErrorCode status = U_ZERO_ERROR;
    UText* ut = utext_openUChars(nullptr, units(text), text.size(), &status);
    if (U_FAILURE(status)) return false;
    it->setText(ut, status);  // the iterator keeps a shallow clone; ours can go at once
    utext_close(ut);
    if (U_FAILURE(status)) return false;
    for (int32_t at = it->next(); at != icu::BreakIterator::DONE; at = it->next())
        if (!visit(at)) break;
    return true;
}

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
    icu::UnicodeString s(units(text), int32_t(text.size()));
    if (toUpper)
        s.toUpper(icu::Locale::getRoot());
    else
        s.toLower(icu::Locale::getRoot());
    return QString(reinterpret_cast<const QChar*>(s.getBuffer()), s.length());
}

}  // namespace

namespace UnicodeText {

int graphemes(const QString& text) {
    if (text.isEmpty()) return 0;
    int count = 0;
    if (!eachBoundary(text, [&](int32_t) {
            ++count;
            return true;
        }))
        count = int(text.toUcs4().size());
    return count;
}

bool isWhiteSpace(char32_t c) { return u_isUWhiteSpace(UChar32(c)); }

bool isPunctuation(char32_t c) { return u_ispunct(UChar32(c)); }

QString trimmed(const QString& text, Trim what) {
    const char16_t* s = units(text);
    const int32_t n = int32_t(text.size());
    int32_t start = 0;
    while (start < n) {
        UChar32 c;
        int32_t next = start;
        U16_NEXT(s, next, n, c);
        if (!matches(char32_t(c), what)) break;
        start = next;
    }
    int32_t end = n;
    while (end > start) {
        UChar32 c;
        int32_t prev = end;
        U16_PREV(s, start, prev, c);
        if (!matches(char32_t(c), what)) break;
        end = prev;
    }
    return (start == 0 && end == n) ? text : text.mid(start, end - start);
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
            if (wordStart >= 0) out.append(text.mid(wordStart, at - wordStart));
            wordStart = -1;
        } else if (wordStart < 0) {
            wordStart = at;
        }
    }
    if (wordStart >= 0) out.append(text.mid(wordStart));
    return out;
}

QString lower(const QString& text) { return mapCase(text, false); }

QString upper(const QString& text) { return mapCase(text, true); }

QString upperFirst(const QString& text) {
    if (text.isEmpty()) return text;
    int32_t firstEnd = int32_t(text.size());
    eachBoundary(text, [&](int32_t at) {
        firstEnd = at;
        return false;
    });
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
