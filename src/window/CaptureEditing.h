#pragma once
// The text rules of the capture editor that need no screen: a misheard word put right in the draft, and
// the messages the editor flashes.
#include <QString>
#include <optional>

#include "core/WordStore.h"

namespace CaptureEditing {

struct Replaced {
    QString text;
    bool found = false;  // whether the heard word was in the draft
};
// Every whole-word occurrence of `heard` in `draft`, in any letter case, replaced by `meant`. A match
// must not touch a letter or digit on either side, so fixing "al" leaves "also" alone.
Replaced fixWord(const QString& draft, const QString& heard, const QString& meant);

// A plain-text box shows a no-break space as a space and every line or paragraph break (U+2028, U+2029,
// CR LF, CR) as a line feed. `edited` is the draft after an edit of the box that now shows `shown`: the
// characters the edit did not touch stay as the draft has them. `shows` tells whether the box shows
// `draft` as it is.
QString edited(const QString& draft, const QString& shown);
bool shows(const QString& shown, const QString& draft);

// Whether `store` now holds `word` (any case) with `heard` among its heard forms: what teaching it
// leaves behind when the store took the fix.
bool holds(const WordStore& store, const QString& word, const QString& heard);

// The message after "Fix a word": whether the word was found in the draft and whether the store took it.
QString fixMessage(const QString& heard, const QString& meant, bool found, bool learned);
// The message after "Remember my fixes" found a changed phrase.
QString learnMessage(const LearnedFix& fix, bool learned);
QString nothingToLearn();

// The translation language: the setting, or Italian when none is chosen.
QString language(const QString& translateTo);
// The Translate button's help text.
QString translateHelp(const QString& translateTo);

}  // namespace CaptureEditing
