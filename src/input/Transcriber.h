#pragma once
// The one speech locale every recogniser uses, the model's preparation at start-up, file transcription
// for dictation, and the rules that turn the recogniser's other wordings into doubtful spots.
#include <QList>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>

#include "input/SpeechDoubt.h"
#include "input/SpeechResult.h"

namespace Transcriber {

// "en-" and the region of the user's locale ("en-US" without one) until prepare() settles it.
QString localeID();
// The first value of localeID for a given user locale.
QString firstLocaleID(const QLocale& locale);

// Settles localeID on a locale the installed model supports and makes sure the model is in place.
// Call once at start-up off the event loop; a failure can be ignored (recognition then fails later).
bool prepare(QString& error);

// The whole text of the audio file, recognised with the given contextual words; fills lastDoubts.
// None with `error` when the recogniser, the words or the file fail (the caller logs it). Blocks while
// it decodes (about a fifth of the audio's length): call it off the event loop, one at a time.
std::optional<QString> transcribe(const QString& path, const QStringList& vocabulary, QString& error);
// The doubts of the last file transcription (emptied when one starts).
QList<SpeechDoubt> lastDoubts();

// The doubtful spots of one result, from its alternatives after the first (at most four of them).
QList<SpeechDoubt> doubts(const SpeechResult& result);
// The one short spot where `heard` and `alternative` differ, as (heard part, alternative part), or none.
std::optional<std::pair<QString, QString>> narrow(const QString& heard, const QString& alternative);
// The word lower-cased, keeping only its letters and digits.
QString wordKey(const QString& word);

// Puts localeID and lastDoubts back to their first values (tests).
void resetForTests();

}  // namespace Transcriber
