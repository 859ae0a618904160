#pragma once
// The building blocks that turn possibly misheard words into fix bar offers and keep the archive's unsure
// words in step, and what the fix bar step is given for one delivered dictation. Plain functions: the
// write-up calls them on its worker thread.
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <optional>

#include "app/writeup/TextBox.h"
#include "cleanup/MisheardWord.h"
#include "cleanup/Style.h"
#include "cleanup/Tone.h"
#include "core/Capture.h"
#include "correction/FixOffer.h"
#include "input/SpeechDoubt.h"
#include "platform/Apps.h"

namespace FixOffers {
// An offer for one misheard word placed in `pasted`: the model's wording, then the recogniser's other
// wordings of the same phrase; none when it cannot be placed, an option is only a small edit of the typed
// word, the word is excluded, or every option was refused before.
std::optional<FixOffer> makeOffer(const MisheardWord& word, const QString& raw, const QString& pasted,
                                  const QList<SpeechDoubt>& doubts, const QStringList& excluded);
// Whether either offer's target holds the other's.
bool overlaps(const FixOffer& a, const FixOffer& b);
// Offers of the typed text that sound like the user's words (`vocab`) or like `terms`, to follow
// `earlier`: the user's words first, then the sound-alikes. An offer is left out when it overlaps an
// earlier one or one already taken, has no options, or every option was refused before.
QList<FixOffer> fromWords(const QString& typed, const QStringList& vocab, const QStringList& terms,
                          const QList<FixOffer>& earlier = {});

// Changes of a capture's unsure words.
void markUnsure(Capture& capture, const QStringList& words, const QMap<QString, QString>& hints);
void addUnsure(Capture& capture, const FixOffer& offer);
void dropUnsure(Capture& capture, const QSet<QString>& words);
}  // namespace FixOffers

// What the fix bar step is given for one delivered dictation.
struct FixBarInputs {
    int job = 0;
    std::optional<RunningApp> targetApp;
    TextBoxRef box;
    bool massageOffered = false;
    Style style = Style::plain;
    QStringList massageWords;
    QUuid captureID;
    QString typedText;
    QList<FixOffer> offers;
    QList<Tone> applied;
};
