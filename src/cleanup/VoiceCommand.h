#pragma once
// Spoken commands recognised in a finished transcript before any model pass: teaching a word, a short
// edit of the text dictated last, and the quick tidy of a dictation of a few words. Pure functions: no
// state, no settings, no log lines; callable from any thread.
#include <QString>
#include <optional>

#include "cleanup/Style.h"
#include "cleanup/Tone.h"

namespace VoiceCommand {

// What a spoken edit of the last text asks for.
struct LastEdit {
    enum class Kind {
        tone,          // rewrite the last text in `tone`
        scratch,       // remove the last text
        scratchAll,    // remove every recent text the caller still holds
        lastSentence,  // remove the last sentence of the last text
        list,          // turn the last text into a list
    };
    Kind kind;
    std::optional<Tone> tone;  // set for `tone` only

    static LastEdit rewrite(Tone t) { return {Kind::tone, t}; }
    static LastEdit of(Kind k) { return {k, std::nullopt}; }
    bool operator==(const LastEdit&) const = default;
};

// The word or short phrase a "remember the word …" utterance teaches (letters spelled out one by one
// are joined and capitalised), or none when the utterance is no such command.
std::optional<QString> teachWord(const QString& text);

// The edit a short utterance such as "scratch that" or "make it more formal" asks for, or none.
std::optional<LastEdit> lastEdit(const QString& text);

// A dictation of one to three words tidied without a model: a closing full stop for email and plain
// text, none (and full stops trimmed) for messages and code.
QString quickTidy(const QString& text, Style style);

}  // namespace VoiceCommand
