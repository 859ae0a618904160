#include "cleanup/VoiceCommand.h"

#include <QSet>
#include <QStringList>
#include <array>
#include <utility>

#include "cleanup/CleanupRules.h"
#include "text/Characters.h"
#include "text/UnicodeText.h"

namespace VoiceCommand {

namespace {

// `s` without any of `set`'s characters at both ends.
QString trimChars(const QString& s, QStringView set) {
    qsizetype a = 0, b = s.size();
    while (a < b && set.contains(s[a])) ++a;
    while (b > a && set.contains(s[b - 1])) --b;
    return s.mid(a, b - a);
}

const QStringList kTeachPrefixes = {
    "add the word",      "add the name", "add word",       "teach the word",  "teach word",        "remember the word",
    "remember the name", "new word",     "learn the word", "add to my words", "add to your words",
};

const QSet<QString> kFillers = {"oh", "no",     "nope", "actually", "okay",    "ok",   "um",  "uh",
                                "so", "please", "yeah", "hey",      "parlune", "just", "and", "wait"};
const QList<QStringList> kOpeners = {{"can", "you"}, {"could", "you"}, {"can", "we"}, {"let's"}, {"i", "want", "to"}};
const QSet<QString> kPoliteTail = {"please", "thanks", "now", "for", "me", "actually", "thank", "you", "mate"};

const QSet<QString> kScratchAll = {
    "delete all of that",       "delete all that",  "scratch all of that",    "scratch all that", "delete everything",
    "scratch everything",       "delete it all",    "clear all of that",      "clear all that",   "remove all of that",
    "delete everything i said", "delete all of it", "get rid of all of that", "undo all of that", "erase all of that",
};
const QSet<QString> kLastSentence = {
    "delete the last sentence",   "scratch the last sentence", "remove the last sentence", "delete that last sentence",
    "scratch that last sentence", "delete the last line",      "remove the last line",
};
const QSet<QString> kScratchVerbs = {"scratch", "delete", "remove", "undo", "erase",
                                     "strike",  "cancel", "bin",    "ditch"};
const QSet<QString> kScratchObjects = {
    "that",
    "this",
    "it",
    "that message",
    "this message",
    "the message",
    "the last message",
    "that last message",
    "that last bit",
    "the last bit",
    "what i just said",
    "what i said",
    "that bit",
    "that part",
    "the last one",
    "that one",
    "that text",
    "the last text",
    "that again",
    "this one",
    "that sentence",
    "that line",
};
const QSet<QString> kBareScratch = {
    "undo",      "get rid of that", "get rid of it", "take that out", "take that back", "never mind", "never mind that",
    "nevermind", "nevermind that",  "forget that",   "forget it",     "delete",         "scratch",
};
const QStringList kRewriteOpeners = {"make that", "make it",     "make this", "turn that",    "turn it",
                                     "turn this", "change that", "change it", "rewrite that", "rewrite it"};
const QSet<QString> kListPhrases = {"bullet that", "bullet point that"};

struct KeywordGroup {
    QStringList substrings;
    LastEdit result;
};
const QList<KeywordGroup>& keywordGroups() {
    static const QList<KeywordGroup> groups = {
        {{"list", "bullet", "dot point"}, LastEdit::of(LastEdit::Kind::list)},
        {{"short", "concise", "brief", "tighter"}, LastEdit::rewrite(Tone::concise)},
        {{"formal", "professional"}, LastEdit::rewrite(Tone::formal)},
        {{"casual", "relaxed"}, LastEdit::rewrite(Tone::casual)},
        {{"friend", "warm"}, LastEdit::rewrite(Tone::friendly)},
        {{"polite", "nicer"}, LastEdit::rewrite(Tone::polite)},
        {{"direct", "blunt", "to the point"}, LastEdit::rewrite(Tone::direct)},
    };
    return groups;
}

bool startsWithWords(const QStringList& words, const QStringList& lead) {
    if (words.size() < lead.size()) return false;
    for (qsizetype i = 0; i < lead.size(); ++i)
        if (words[i] != lead[i]) return false;
    return true;
}

// Letters, spaces and apostrophes only.
QString lettersSpacesApostrophes(const QString& s) {
    QString out;
    out.reserve(s.size());
    for (const char32_t c : s.toUcs4())
        if (c == U' ' || c == U'\'' || QChar::isLetter(c)) out += QString::fromUcs4(&c, 1);
    return out;
}

}  // namespace

std::optional<QString> teachWord(const QString& text) {
    const QString trimmed = trimChars(Cleaner::basic(text), u".!? ");
    const QString lower = UnicodeText::lower(trimmed);
    const auto prefix = std::find_if(kTeachPrefixes.begin(), kTeachPrefixes.end(),
                                     [&](const QString& p) { return lower.startsWith(p); });
    if (prefix == kTeachPrefixes.end()) return std::nullopt;

    QString word = trimChars(trimmed.mid(prefix->size()), u":,.- ");
    const QStringList pieces = word.split(u' ', Qt::SkipEmptyParts);
    if (pieces.size() >= 3) {
        QString letters;
        bool spelled = true;
        for (const QString& piece : pieces) {
            const QString bare = UnicodeText::trimmed(piece, UnicodeText::Trim::punctuation);
            if (Characters::count(bare) != 1) {
                spelled = false;
                break;
            }
            letters += bare;
        }
        if (spelled) word = UnicodeText::upperFirst(UnicodeText::lower(letters));
    }
    word = UnicodeText::trimmed(word, UnicodeText::Trim::whiteSpaceAndPunctuation);
    if (word.isEmpty() || word.split(u' ', Qt::SkipEmptyParts).size() > 4) return std::nullopt;
    return word;
}

std::optional<LastEdit> lastEdit(const QString& text) {
    QString cleaned = UnicodeText::lower(Cleaner::basic(text));
    cleaned.replace(QChar(0x2019), QLatin1Char('\''));
    QStringList words = lettersSpacesApostrophes(cleaned).split(u' ', Qt::SkipEmptyParts);
    if (words.isEmpty() || words.size() > 9) return std::nullopt;

    while (!words.isEmpty() && kFillers.contains(words.first())) words.removeFirst();
    for (const QStringList& opener : kOpeners)
        if (startsWithWords(words, opener)) words.remove(0, opener.size());
    while (!words.isEmpty() && kPoliteTail.contains(words.last())) words.removeLast();
    const QString phrase = words.join(u' ');
    if (phrase.isEmpty()) return std::nullopt;

    if (kScratchAll.contains(phrase)) return LastEdit::of(LastEdit::Kind::scratchAll);
    if (kLastSentence.contains(phrase)) return LastEdit::of(LastEdit::Kind::lastSentence);
    const qsizetype gap = phrase.indexOf(u' ');
    if (gap > 0 && kScratchVerbs.contains(phrase.left(gap)) && kScratchObjects.contains(phrase.mid(gap + 1)))
        return LastEdit::of(LastEdit::Kind::scratch);
    if (kBareScratch.contains(phrase)) return LastEdit::of(LastEdit::Kind::scratch);
    if (std::any_of(kRewriteOpeners.begin(), kRewriteOpeners.end(),
                    [&](const QString& o) { return phrase.startsWith(o); })) {
        for (const KeywordGroup& group : keywordGroups())
            for (const QString& s : group.substrings)
                if (phrase.contains(s)) return group.result;
        return std::nullopt;
    }
    if (kListPhrases.contains(phrase)) return LastEdit::of(LastEdit::Kind::list);
    return std::nullopt;
}

QString quickTidy(const QString& text, Style style) {
    QString out = trimChars(Cleaner::basic(text), u" \t");
    switch (style) {
        case Style::email:
        case Style::plain:
            if (!out.isEmpty() && !QStringView(u".!?").contains(out.back())) out += QLatin1Char('.');
            return out;
        case Style::message:
        case Style::code:
            return trimChars(out, u".");
    }
    return out;
}

}  // namespace VoiceCommand
