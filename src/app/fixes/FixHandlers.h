#pragma once
// The fix bar after a dictation: the building blocks that turn possibly misheard words into offers and
// keep the archive's unsure words in step, and the step that shows the offers and the Massage dials with
// the handlers the bar calls: a word swapped in place (taught to the word list when unusual), the text
// reworded in place, the rewording undone, and whether the typed text is still there. Event loop only,
// except the building blocks, which are plain functions.
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <functional>
#include <optional>

#include "app/fixes/ModelWork.h"
#include "app/writeup/RunHost.h"
#include "app/writeup/TextBox.h"
#include "cleanup/MisheardWord.h"
#include "cleanup/Style.h"
#include "cleanup/Tone.h"
#include "core/Capture.h"
#include "correction/FixOffer.h"
#include "input/SpeechDoubt.h"
#include "platform/Apps.h"

class CaptureStore;
class FixChooser;
class WordStore;

namespace FixOffers {
// An offer for one misheard word placed in `pasted`: the model's wording, then the recogniser's other
// wordings of the same phrase; none when it cannot be placed, an option is only a small edit of the typed
// word, the word is excluded, or every option was refused before.
std::optional<FixOffer> makeOffer(const MisheardWord& word, const QString& raw, const QString& pasted,
                                  const QList<SpeechDoubt>& doubts, const QStringList& excluded);
// Whether either offer's target holds the other's.
bool overlaps(const FixOffer& a, const FixOffer& b);
// Offers of the typed text that sound like the user's words (`vocab`) or like `terms`: the user's words
// first, then the sound-alikes; without overlaps and without options refused before.
QList<FixOffer> fromWords(const QString& typed, const QStringList& vocab, const QStringList& terms);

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

class FixHandlers {
public:
    struct Services {
        std::function<bool()> idle;                           // the controller holds no run
        std::function<bool()> trusted;                        // accessibility may be used
        std::function<std::optional<QDateTime>()> lastPaste;  // when Parlune last typed
        ModelWork model;
    };
    FixHandlers(FixChooser& fixer, RunHost& host, CaptureStore& captures, WordStore& words, Services services);

    // The fix bar step: shows `in.offers` and, when offered, the dials, with handlers over `in.box`.
    // Nothing happens unless the run is still current and the controller idle.
    void show(const FixBarInputs& in);

private:
    FixChooser& fixer_;
    RunHost& host_;
    CaptureStore& captures_;
    WordStore& words_;
    Services services_;
};
