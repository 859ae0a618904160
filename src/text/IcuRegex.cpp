/*
 * Wraps an ICU pattern so that it searches QString text in place and reports matches as UTF-16
 * offsets into it. The pattern is compiled once, in the constructor, and each search makes its own
 * matcher from it. Finding and replacing share eachMatch, which drives the matcher and lets a
 * callback decide whether to go on; firstStartingAt runs its own loop because it tests given
 * positions instead of scanning.
 */
#include "text/IcuRegex.h"

#include <unicode/regex.h>
#include <unicode/utext.h>

namespace {

// Runs `visit(matcher)` for each match of `pattern` in `text`, until it returns false.
template <typename Visit>
void eachMatch(const icu::RegexPattern& pattern, const QString& text, Visit visit, qsizetype from = 0) {
    UErrorCode status = U_ZERO_ERROR;
    // Opened over the string's own buffer without copying, so the text must stay alive and
    // unchanged until the search ends.
    UText* ut = utext_openUChars(nullptr, reinterpret_cast<const char16_t*>(text.utf16()), text.size(), &status);
    if (U_FAILURE(status)) return;
    std::unique_ptr<icu::RegexMatcher> m(pattern.matcher(status));
    if (U_SUCCESS(status)) {
        m->reset(ut);
        if (from > 0) {
            // Lets lookbehind and word boundaries see the text before `from`. Anchoring bounds
            // keep their default, so ^ still matches at `from` itself.
            m->useTransparentBounds(true);
            m->region(from, text.size(), status);
        }
        while (U_SUCCESS(status) && m->find(status) && U_SUCCESS(status))
            if (!visit(*m)) break;
    }
    // The matcher reads through the UText, so it has to go first.
    m.reset();
    utext_close(ut);
}

// Copies the offsets out, because the matcher's next find replaces them. Capture group 1 lands at
// groups[0], and a group that took no part in the match has -1 for both ends.
IcuRegex::Match matchOf(icu::RegexMatcher& m) {
    UErrorCode status = U_ZERO_ERROR;
    IcuRegex::Match out;
    out.whole = {m.start(status), m.end(status)};
    for (int32_t g = 1; g <= m.groupCount(); ++g) out.groups.append({m.start(g, status), m.end(g, status)});
    return out;
}

}  // namespace

QString IcuRegex::Match::group(const QString& text, int n) const {
    const Span s = n == 0 ? whole : (n - 1 < groups.size() ? groups[n - 1] : Span{});
    return s.start < 0 ? QString() : text.mid(s.start, s.end - s.start);
}

// A pattern that doesn't compile leaves pattern_ null. Searches then find nothing and replaceAll
// returns its input.
IcuRegex::IcuRegex(const QString& pattern) {
    UErrorCode status = U_ZERO_ERROR;
    UParseError where;
    const icu::UnicodeString source(reinterpret_cast<const char16_t*>(pattern.utf16()), int32_t(pattern.size()));
    pattern_.reset(icu::RegexPattern::compile(source, 0, where, status));
    if (U_FAILURE(status)) pattern_.reset();
}

IcuRegex::~IcuRegex() = default;
IcuRegex::IcuRegex(IcuRegex&&) noexcept = default;
IcuRegex& IcuRegex::operator=(IcuRegex&&) noexcept = default;

std::optional<IcuRegex::Match> IcuRegex::first(const QString& text) const {
    std::optional<Match> found;
    if (!pattern_) return found;
    eachMatch(*pattern_, text, [&](icu::RegexMatcher& m) {
        found = matchOf(m);
        return false;
    });
    return found;
}

QList<IcuRegex::Match> IcuRegex::all(const QString& text, qsizetype from) const {
    QList<Match> found;
    if (!pattern_) return found;
    eachMatch(
        *pattern_, text,
        [&](icu::RegexMatcher& m) {
            found.append(matchOf(m));
            return true;
        },
        from);
    return found;
}

// The replacement is inserted literally, so $1 has no special meaning. Replacing digit runs in
// "a1b22" with "-" copies "a", then "b", each followed by "-", and gives "a-b-".
QString IcuRegex::replaceAll(const QString& text, const QString& replacement) const {
    if (!pattern_) return text;
    QString out;
    qsizetype copied = 0;
    bool any = false;
    eachMatch(*pattern_, text, [&](icu::RegexMatcher& m) {
        UErrorCode status = U_ZERO_ERROR;
        const qsizetype start = m.start(status), end = m.end(status);
        if (!any) out.reserve(text.size());
        any = true;
        out.append(QStringView(text).mid(copied, start - copied));
        out.append(replacement);
        copied = end;
        return true;
    });
    if (!any) return text;
    out.append(QStringView(text).mid(copied));
    return out;
}

// Positions are tried in the order given, and the first that matches wins even if a later entry
// lies earlier in the text. A position outside the text makes region fail, which ends the search
// with the rest untried.
std::optional<IcuRegex::Match> IcuRegex::firstStartingAt(const QString& text, const QList<qsizetype>& starts) const {
    if (!pattern_ || starts.isEmpty()) return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    UText* ut = utext_openUChars(nullptr, reinterpret_cast<const char16_t*>(text.utf16()), text.size(), &status);
    if (U_FAILURE(status)) return std::nullopt;
    std::optional<Match> found;
    std::unique_ptr<icu::RegexMatcher> m(pattern_->matcher(status));
    if (U_SUCCESS(status)) {
        m->reset(ut);
        m->useTransparentBounds(true);
        for (qsizetype start : starts) {
            m->region(start, text.size(), status);
            if (U_FAILURE(status)) break;
            // The match must begin exactly at `start` but need not reach the end of the text.
            if (m->lookingAt(status) && U_SUCCESS(status)) {
                found = matchOf(*m);
                break;
            }
        }
    }
    m.reset();
    utext_close(ut);
    return found;
}
