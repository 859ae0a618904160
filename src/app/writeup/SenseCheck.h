#pragma once
// The last stage of a dictation's write-up, once the text is typed into another application: the screen
// words it used, the misheard-word check over the recogniser's doubtful spots (marked on the capture),
// the fix offers with the sound-alikes of the user's words and the run's terms, the context check that
// drops offers whose word is fine as typed, the decision to offer the Massage dials after a long message,
// and the hand-off to the fix bar step. Runs on the write-up's worker thread.
#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <optional>

#include "app/writeup/FixOffers.h"
#include "app/writeup/MirrorScan.h"
#include "app/writeup/TextBox.h"
#include "app/writeup/WriteUpPasses.h"
#include "app/writeup/WriteUpSteps.h"
#include "cleanup/Style.h"
#include "cleanup/Tone.h"
#include "input/SpeechDoubt.h"
#include "platform/Apps.h"

class CaptureStore;

// The run's working values the stage reads.
struct SenseInputs {
    int job = 0;
    std::optional<RunningApp> targetApp;
    QString heard;  // the transcript before any clean-up: the text the doubts refer to
    QList<SpeechDoubt> doubts;
    QString typedText;
    Style style = Style::plain;
    bool untranslated = true;
    bool massage = false;  // a tone rewrite applies to the run
    QList<Tone> tones;
    bool massageApplied = false;  // the text went through a tone rewrite
    bool onePass = false;
    std::optional<double> duration;
    std::optional<MirrorScan> mirrorScan;
    QStringList terms;  // the run's sound-alike terms
    QUuid captureID;
    TextBoxRef box;
    std::optional<QString> boxContext;  // the run's own box text, for the context check
    QStringList vocabulary;             // the user's words from the word list
};

class SenseCheck {
public:
    SenseCheck(SenseInputs inputs, WriteUpSteps& steps, CaptureStore& captures, const WriteUpPasses& passes);

    // Runs the stage; `typed` is the delivery's result (nothing happens when the text was not typed).
    void run(bool typed);

    // Whether a message of `words` words and `duration` seconds counts as long for `threshold`.
    static bool isLong(int words, std::optional<double> duration, int threshold);

private:
    // The misheard-word check; marks its findings on the capture.
    QList<MisheardWord> senseCheck();
    QList<FixOffer> offers(const QList<MisheardWord>& found);
    QList<FixOffer> contextCheck(const QList<FixOffer>& offers);
    bool massageOffered() const;

    SenseInputs in_;
    WriteUpSteps& steps_;
    CaptureStore& captures_;
    const WriteUpPasses& passes_;
    QStringList words_;  // the user's words, then the screen's
    QString pasted_;     // the text as it went into the box
};
