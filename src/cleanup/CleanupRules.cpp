#include "cleanup/CleanupRules.h"

#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/utext.h>

#include <QSet>
#include <algorithm>
#include <array>
#include <memory>
#include <string_view>

#include "text/Characters.h"
#include "text/IcuRegex.h"
#include "text/UnicodeText.h"

using UnicodeText::Trim;

namespace {

// A filler is a whole word (no letter right before or after it); it takes one following comma or full
// stop and all following white space with it.
const IcuRegex& fillerPattern() {
    static const IcuRegex re(QStringLiteral(R"((?i)(?<![\p{L}])(um+|uh+|erm+|er|ah+|hmm+)(?![\p{L}])[,.]?\s*)"));
    return re;
}

const IcuRegex& runOfSpacePattern() {
    static const IcuRegex re(QStringLiteral(R"(\s{2,})"));
    return re;
}

// The corrections, in the order they are applied: days, then times. Each is the pattern of a spoken
// correction ending in the new value (group 1) and the pattern of an earlier mention.
struct CorrectionKind {
    IcuRegex correction;
    IcuRegex mention;
};

const std::array<CorrectionKind, 2>& correctionKinds() {
    static const std::array<CorrectionKind, 2> kinds = [] {
        const QString leadIn = QStringLiteral(
            R"((?i)[,.;]?\s*\b(?:actually|no wait|no,? wait|sorry|i mean|or rather|rather)\b[,]?\s*(?:make (?:that|it)|change (?:that|it) to|let's say|say)?\s*()");
        const QString tail = QStringLiteral(R"()\b[.!]?)");
        const std::array<QString, 2> alternations = {
            QStringLiteral("monday|tuesday|wednesday|thursday|friday|saturday|sunday|today|tomorrow|tonight"),
            QStringLiteral(R"(\d{1,2}(?::\d{2})?\s?(?:am|pm|a\.m\.|p\.m\.)|noon|midday)"),
        };
        auto kind = [&](const QString& a) {
            return CorrectionKind{IcuRegex(leadIn + a + tail), IcuRegex(QStringLiteral(R"((?i)\b()") + a + ")\\b")};
        };
        return std::array<CorrectionKind, 2>{kind(alternations[0]), kind(alternations[1])};
    }();
    return kinds;
}

bool isWeekday(const QString& lowered) {
    static const QSet<QString> days = {"monday", "tuesday", "wednesday", "thursday", "friday", "saturday", "sunday"};
    return days.contains(lowered);
}

// Every correction holds one of these words of its lead-in ("no wait", "i mean", "or rather" ...).
const std::array<std::u16string_view, 5> kLeadInKeys = {u"actually", u"wait", u"sorry", u"mean", u"rather"};

// A code unit as the case-insensitive pattern sees it, for the letters of the lead-in words: ASCII
// letters in lower case, and the long s, which folds to s. Nothing else folds to these letters.
inline char16_t foldedUnit(char16_t c) {
    if (c >= u'A' && c <= u'Z') return char16_t(c - u'A' + u'a');
    return c == u'\u017f' ? u's' : c;
}

bool keyAt(const QString& text, qsizetype at, std::u16string_view key) {
    if (at + qsizetype(key.size()) > text.size()) return false;
    for (size_t i = 0; i < key.size(); ++i)
        if (foldedUnit(text[at + qsizetype(i)].unicode()) != key[i]) return false;
    return true;
}

// Where a correction could begin: a correction begins at most a few characters ("no, ", "or ") plus a
// run of white space and one mark before its lead-in word, so only the offsets just before each lead-in
// word are tried, instead of running the whole pattern from every offset of a long dictation. The
// result is the same as a scan from the start: every match begins at one of these offsets.
QList<qsizetype> correctionStarts(const QString& text) {
    QList<qsizetype> starts;
    for (qsizetype k = 0; k < text.size(); ++k) {
        const char16_t c = foldedUnit(text[k].unicode());
        bool key = false;
        for (std::u16string_view candidate : kLeadInKeys)
            if (candidate[0] == c && keyAt(text, k, candidate)) key = true;
        if (!key) continue;
        qsizetype p = k;
        for (int i = 0; i < 4 && p > 0; ++i) {
            const QChar before = text[p - 1];
            if (!before.isLetter() && before != QLatin1Char(',') && before != QLatin1Char(' ')) break;
            --p;
        }
        while (p > 0 && (text[p - 1].isSpace() || UnicodeText::isWhiteSpace(text[p - 1].unicode()) ||
                         QStringView(u",.;").contains(text[p - 1])))
            --p;
        for (qsizetype q = p; q <= k; ++q) starts.append(q);
    }
    std::sort(starts.begin(), starts.end());
    starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
    return starts;
}

// The last mention in `text` of a scan from its start, found by scanning only its end. A mention holds
// white space only right after a digit ("3 pm"), so no mention runs across a white-space character that
// follows anything else: a scan starting just after one finds the same mentions from there on.
std::optional<IcuRegex::Match> lastMention(const QString& text, const IcuRegex& mention) {
    for (qsizetype window = 64;; window *= 4) {
        qsizetype from = std::max<qsizetype>(0, text.size() - window);
        // (A surrogate before the white space might be half of a digit: not a safe place.)
        while (from > 0 && !(UnicodeText::isWhiteSpace(text[from - 1].unicode()) &&
                             (from == 1 || !(text[from - 2].isDigit() || text[from - 2].isSurrogate()))))
            --from;
        const QList<IcuRegex::Match> found = mention.all(text, from);
        if (!found.isEmpty()) return found.last();
        if (from == 0) return std::nullopt;
    }
}

// One pass of one kind: the text after its first correction, or none when there is nothing (left) to
// correct.
std::optional<QString> correctOnce(const QString& text, const CorrectionKind& kind) {
    const auto found = kind.correction.firstStartingAt(text, correctionStarts(text));
    if (!found) return std::nullopt;
    const QString fresh = found->group(text, 1);
    QString before = text.left(found->whole.start);
    const QString after = text.mid(found->whole.end);

    const std::optional<IcuRegex::Match> latest = lastMention(before, kind.mention);
    if (!latest) return std::nullopt;
    const IcuRegex::Match& old = *latest;

    const QString lowered = UnicodeText::lower(fresh);
    const bool capital =
        u_isUUppercase(UChar32(UnicodeText::firstCodePoint(old.group(before, 0)))) || isWeekday(lowered);
    const QString replacement = capital ? UnicodeText::upperFirst(lowered) : lowered;
    before.replace(old.whole.start, old.whole.end - old.whole.start, replacement);

    // Spaces and commas off both ends of what comes before.
    qsizetype from = 0, to = before.size();
    auto spaceOrComma = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char(','); };
    while (from < to && spaceOrComma(before[from])) ++from;
    while (to > from && spaceOrComma(before[to - 1])) --to;
    before = before.mid(from, to - from);

    const char32_t next = UnicodeText::firstCodePoint(after);
    const bool glued = after.isEmpty() || next == U' ' || UnicodeText::isPunctuation(next);
    return before + (glued ? QString() : QStringLiteral(" ")) + after;
}

const QStringList& commandLeadIns() {
    static const QStringList leadIns = {"um ",      "uh ",        "okay ",      "ok ",     "so ",    "please ",
                                        "can you ", "could you ", "would you ", "can we ", "let's ", "lets "};
    return leadIns;
}

const QSet<QString>& commandVerbs() {
    static const QSet<QString> verbs = {
        "make",      "turn",      "rewrite",   "rephrase", "reword",  "shorten", "lengthen",  "expand",
        "summarise", "summarize", "translate", "fix",      "change",  "convert", "format",    "put",
        "add",       "remove",    "delete",    "simplify", "polish",  "tidy",    "clean",     "bullet",
        "list",      "reply",     "respond",   "split",    "combine", "correct", "proofread", "proof",
        "flourish",  "soften",    "tighten",   "trim",     "tldr",    "crux"};
    return verbs;
}

constexpr int kCommandWordLimit = 26;  // an instruction has fewer words than this
constexpr int kMaxNames = 20;

// The sentences of `text` as the Unicode sentence rules cut them, each with its trailing white space.
QStringList sentences(const QString& text) {
    QStringList out;
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> it(icu::BreakIterator::createSentenceInstance(icu::Locale::getRoot(), status));
    UText* ut = utext_openUChars(nullptr, reinterpret_cast<const char16_t*>(text.utf16()), text.size(), &status);
    if (U_SUCCESS(status)) it->setText(ut, status);
    if (U_FAILURE(status)) {
        utext_close(ut);
        return {text};
    }
    int32_t start = it->first();
    for (int32_t end = it->next(); end != icu::BreakIterator::DONE; start = end, end = it->next())
        out.append(text.mid(start, end - start));
    it.reset();
    utext_close(ut);
    return out;
}

}  // namespace

namespace Cleaner {

QString basic(const QString& text) {
    QString out = fillerPattern().replaceAll(text, QString());
    out = runOfSpacePattern().replaceAll(out, QStringLiteral(" "));
    out = UnicodeText::trimmed(out);
    return UnicodeText::upperFirst(out);
}

QString applyCorrections(const QString& text) {
    QString out = text;
    for (const CorrectionKind& kind : correctionKinds()) {
        if (!kind.correction.isValid() || !kind.mention.isValid()) continue;
        // Each pass removes a correction, so the text shrinks and the loop ends.
        while (auto next = correctOnce(out, kind)) out = *next;
    }
    return out;
}

bool looksLikeCommand(const QString& text) {
    QString t = UnicodeText::trimmed(UnicodeText::lower(text), Trim::whiteSpaceAndPunctuation);
    for (const QString& leadIn : commandLeadIns())
        if (t.startsWith(leadIn)) t.remove(0, leadIn.size());
    if (t.contains(QLatin1String("the crux")) || t.startsWith(QLatin1String("check the spelling")) ||
        t.startsWith(QLatin1String("check spelling")) || t.startsWith(QLatin1String("tl dr")))
        return true;
    const QStringList pieces = t.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    return !pieces.isEmpty() && commandVerbs().contains(pieces.first()) && pieces.size() < kCommandWordLimit;
}

QStringList namesIn(const QString& text) {
    const QStringList words = UnicodeText::words(text);
    QStringList names;
    for (qsizetype i = 1; i < words.size(); ++i) {
        const QString word = UnicodeText::trimmed(words[i], Trim::punctuation);
        if (Characters::count(word) < 3) continue;
        if (!u_isUUppercase(UChar32(UnicodeText::firstCodePoint(word)))) continue;
        const QString& previous = words[i - 1];
        const QChar last = previous.back();
        if (last == QLatin1Char('.') || last == QLatin1Char('?') || last == QLatin1Char('!') ||
            last == QLatin1Char(':'))
            continue;
        if (word.startsWith(QLatin1String("I'"))) continue;
        if (names.contains(word)) continue;
        names.append(word);
    }
    if (names.size() > kMaxNames) names = names.mid(names.size() - kMaxNames);
    return names;
}

QStringList chunks(const QString& text, int max) {
    if (UnicodeText::isBlank(text)) return {};
    if (Characters::count(text) <= max) return {text};
    QStringList pieces;
    QString current;
    int currentLength = 0;
    for (const QString& sentence : sentences(text)) {
        const int length = Characters::count(sentence);
        if (currentLength + length > max && !current.isEmpty()) {
            pieces.append(current);
            current.clear();
            currentLength = 0;
        }
        current += sentence;
        currentLength += length;
    }
    if (!current.isEmpty()) pieces.append(current);
    QStringList out;
    for (const QString& piece : pieces) {
        const QString t = UnicodeText::trimmed(piece);
        if (!t.isEmpty()) out.append(t);
    }
    return out;
}

}  // namespace Cleaner
