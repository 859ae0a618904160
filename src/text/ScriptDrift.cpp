/*
 * Decides by three regular expression searches: the answer must hit the script pattern, and the
 * request must miss both the script and the language-name pattern. Both patterns are compiled on
 * first use and kept for the run. A missing pattern, an empty text or an ICU error counts as no
 * hit.
 */
#include "text/ScriptDrift.h"

#include <unicode/regex.h>
#include <unicode/unistr.h>

#include <memory>

namespace {

// ICU patterns, as the answer guards' other expressions, compiled once; a pattern is shared by threads,
// each search makes its own matcher.
std::unique_ptr<icu::RegexPattern> compile(const char16_t* pattern) {
    UErrorCode status = U_ZERO_ERROR;
    UParseError where;
    std::unique_ptr<icu::RegexPattern> compiled(icu::RegexPattern::compile(icu::UnicodeString(pattern), where, status));
    return U_SUCCESS(status) ? std::move(compiled) : nullptr;
}

const icu::RegexPattern* scriptPattern() {
    static const std::unique_ptr<icu::RegexPattern> pattern =
        compile(u"[\\p{Han}\\p{Hiragana}\\p{Katakana}\\p{Hangul}]");
    return pattern.get();
}

const icu::RegexPattern* languagePattern() {
    static const std::unique_ptr<icu::RegexPattern> pattern =
        compile(u"(?i)chinese|japanese|korean|mandarin|cantonese");
    return pattern.get();
}

bool found(const icu::RegexPattern* pattern, const QString& text) {
    if (!pattern || text.isEmpty()) return false;
    // The false flag makes a read-only alias of the QString's buffer, without a copy, so the text
    // must outlive both this string and the matcher.
    const icu::UnicodeString subject(false, reinterpret_cast<const char16_t*>(text.utf16()), int32_t(text.size()));
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexMatcher> matcher(pattern->matcher(subject, status));
    if (U_FAILURE(status) || !matcher) return false;
    const bool hit = matcher->find(status);
    return U_SUCCESS(status) && hit;
}

}  // namespace

namespace Cleaner {

bool driftsScript(const QString& from, const QString& to) {
    // The answer is searched first, so one without such script ends the check at once. A request
    // like "Say it in Japanese" hits the name pattern, and the result is false.
    return found(scriptPattern(), to) && !found(scriptPattern(), from) && !found(languagePattern(), from);
}

}  // namespace Cleaner
