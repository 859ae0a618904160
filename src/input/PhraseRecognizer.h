#pragma once
// Drives a recogniser over a stream of 16 kHz mono audio and turns it into phrase results: the decoder
// has no phrase end of its own that suits dictation, so a phrase ends where its voice-activity flag
// drops after speech, and the next utterance starts at once. Each finished phrase after the first
// begins with one blank, so that phrases read as one text when put end to end. A phrase that runs on
// past a few seconds also ends at a shorter pause (a small energy gate), so that the work left at the
// end of input stays small.
#include <QString>
#include <cstddef>
#include <functional>

#include "input/SpeechResult.h"

class SpeechRecognizer;

class PhraseRecognizer {
public:
    using Sink = std::function<void(const SpeechResult&)>;

    static constexpr int alternativesAsked = 10;          // n-best entries read per phrase
    static constexpr int alternativesKept = 5;            // the text and four other wordings
    static constexpr std::size_t partialEvery = 4000;     // samples (a quarter second) between volatile results
    static constexpr std::size_t pieceSize = 320;         // samples (20 ms) handed to the decoder at a time
    static constexpr std::size_t longPhrase = 8 * 16000;  // samples after which a short pause ends a phrase
    static constexpr std::size_t shortPause = 1600;       // samples (0.1 s) of quiet that make such a pause
    static constexpr double quietRatio = 0.01;            // quiet: below this share of the phrase's mean energy

    // With `volatileResults`, the phrase being heard is reported as it grows.
    PhraseRecognizer(SpeechRecognizer& recognizer, bool volatileResults, Sink sink);

    bool setWords(const QStringList& words, QString& error);
    bool begin(QString& error);
    bool push(const float* samples, std::size_t count, QString& error);
    // End of input: the phrase still open is finished.
    bool finish(QString& error);

private:
    bool pushPiece(const float* samples, std::size_t count, QString& error);
    bool closePhrase(QString& error);

    SpeechRecognizer& recognizer_;
    bool volatile_;
    Sink sink_;
    bool open_ = false;
    bool heard_ = false;  // the open utterance has had speech
    int phrases_ = 0;     // finished phrases delivered
    std::size_t sinceVolatile_ = 0;
    std::size_t length_ = 0;  // samples of the open utterance since speech began
    std::size_t quiet_ = 0;   // samples of quiet just before now
    double energy_ = 0;       // sum of the pieces' mean squares since speech began
    std::size_t pieces_ = 0;
    QString lastVolatile_;
};
