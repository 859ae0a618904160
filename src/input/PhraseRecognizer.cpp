#include "input/PhraseRecognizer.h"

#include <algorithm>

#include "platform/SpeechRecognizer.h"

PhraseRecognizer::PhraseRecognizer(SpeechRecognizer& recognizer, bool volatileResults, Sink sink)
    : recognizer_(recognizer), volatile_(volatileResults), sink_(std::move(sink)) {}

bool PhraseRecognizer::setWords(const QStringList& words, QString& error) { return recognizer_.setWords(words, error); }

bool PhraseRecognizer::begin(QString& error) {
    if (open_) return true;
    if (!recognizer_.startUtterance(error)) return false;
    open_ = true;
    heard_ = false;
    sinceVolatile_ = 0;
    lastVolatile_.clear();
    length_ = quiet_ = pieces_ = 0;
    energy_ = 0;
    return true;
}

bool PhraseRecognizer::push(const float* samples, std::size_t count, QString& error) {
    // Small pieces, so that a phrase end inside a long block is seen where it happens.
    for (std::size_t at = 0; at < count; at += pieceSize) {
        if (!pushPiece(samples + at, std::min(pieceSize, count - at), error)) return false;
    }
    return true;
}

bool PhraseRecognizer::pushPiece(const float* samples, std::size_t count, QString& error) {
    if (!open_ && !begin(error)) return false;
    if (!recognizer_.process(samples, count, error)) return false;
    const bool speaking = recognizer_.inSpeech();
    if (speaking) heard_ = true;
    if (heard_ && !speaking) return closePhrase(error);
    if (heard_) {
        double square = 0;
        for (std::size_t i = 0; i < count; ++i) square += static_cast<double>(samples[i]) * samples[i];
        square /= static_cast<double>(std::max<std::size_t>(count, 1));
        energy_ += square;
        ++pieces_;
        length_ += count;
        quiet_ = square < quietRatio * energy_ / static_cast<double>(pieces_) ? quiet_ + count : 0;
        if (length_ >= longPhrase && quiet_ >= shortPause) return closePhrase(error);
    }
    if (!volatile_ || !heard_) return true;
    sinceVolatile_ += count;
    if (sinceVolatile_ < partialEvery) return true;
    sinceVolatile_ = 0;
    const QString text = recognizer_.partial();
    if (text.isEmpty() || text == lastVolatile_) return true;
    lastVolatile_ = text;
    sink_(SpeechResult{phrases_ > 0 ? QLatin1Char(' ') + text : text, false, {}});
    return true;
}

bool PhraseRecognizer::closePhrase(QString& error) {
    open_ = false;
    if (!recognizer_.endUtterance(error)) return false;
    const QString text = recognizer_.result();
    if (!text.isEmpty()) {
        const QString lead = phrases_ > 0 ? QStringLiteral(" ") : QString();
        SpeechResult result{lead + text, true, {lead + text}};
        for (const QString& other : recognizer_.alternatives(alternativesAsked)) {
            if (result.alternatives.size() >= alternativesKept) break;
            if (!other.isEmpty() && !result.alternatives.contains(lead + other)) result.alternatives << lead + other;
        }
        ++phrases_;
        sink_(result);
    }
    return true;
}

bool PhraseRecognizer::finish(QString& error) {
    if (!open_) return true;
    return closePhrase(error);
}
