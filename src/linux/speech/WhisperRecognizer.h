#pragma once
// A recogniser on the speech server: each utterance (a phrase the phrase cutting ends at a pause) is
// kept, sent whole to our own server when it ends, and its text is the result. Speech is found by a
// voice-activity check of our own, since the server has none. Any fault of the server (not running, no
// answer, an answer that is no transcript) hands the phrase, and every later one of the run, to the
// fallback recogniser, so no audio is lost; the next recogniser tries the server again. The fallback is
// made when the recogniser is, beside it, so its model has loaded by the time a phrase needs it.
#include <QString>
#include <QStringList>
#include <functional>
#include <future>
#include <memory>
#include <vector>

#include "platform/SpeechRecognizer.h"
#include "linux/speech/VoiceActivity.h"
#include "linux/speech/WhisperClient.h"

class WhisperServer;

class WhisperRecognizer final : public SpeechRecognizer {
public:
    using Fallback = std::function<std::unique_ptr<SpeechRecognizer>(QString& error)>;

    static constexpr std::size_t leadIn = 16000;   // samples of quiet kept before speech begins (1 s)
    static constexpr std::size_t shortest = 1600;  // samples (0.1 s): a shorter phrase is not sent
    // A phrase is given up (and goes with the rest of the run to the fallback) when the server has not
    // answered within twice its length, and never sooner than this: a user waits no longer than that.
    static constexpr double shortestWait = 3;
    static constexpr double waitPerSecond = 2;
    // The wait for a phrase of `seconds`.
    static double phraseWait(double seconds);

    WhisperRecognizer(WhisperServer& server, Fallback fallback);
    ~WhisperRecognizer() override;

    // The words become the prompt of every later phrase.
    bool setWords(const QStringList& words, QString& error) override;
    bool startUtterance(QString& error) override;
    bool process(const float* samples, std::size_t count, QString& error) override;
    bool inSpeech() const override;
    QString partial() override;  // nothing until the phrase ends (the server takes phrases whole)
    bool endUtterance(QString& error) override;
    QString result() override;
    // The text, then wordings with a doubtful word replaced by a contextual word that resembles it.
    QStringList alternatives(int count) override;

    // True once the run went over to the fallback recogniser.
    bool fellBack() const { return fallback_ != nullptr; }

private:
    // One request for the kept phrase; none with `error` on any fault of the server or its answer.
    std::optional<WhisperClient::Reply> transcribe(QString& error);
    // Hands the kept phrase to the fallback recogniser, which takes the rest of the run.
    bool fallBack(const QString& reason, QString& error);

    struct Made {
        std::unique_ptr<SpeechRecognizer> recognizer;
        QString error;
    };

    WhisperServer& server_;
    Fallback makeFallback_;
    std::future<Made> ahead_;  // the fallback being made (or made) since the start; waited for when dropped
    std::unique_ptr<SpeechRecognizer> fallback_;
    QStringList words_;
    VoiceActivity voice_;
    std::vector<float> audio_;  // the open utterance
    bool open_ = false;
    WhisperClient::Reply reply_;
    QString previous_;  // the text of the phrase before, for the prompt
};
