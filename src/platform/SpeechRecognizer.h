#pragma once
// On-device speech: a recogniser that decodes 16 kHz mono audio utterance by utterance, the audio
// helpers that bring microphone buffers and recorded files to that format, and the service that makes
// them. The Linux implementation (speech/) runs Whisper through our own speech server when it and a
// model are there, PocketSphinx otherwise (and whenever the server fails), and FFmpeg for audio; tests
// install a scripted double.
#include <QString>
#include <QStringList>
#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

// One decoder. Not thread-safe: one thread uses it at a time (it may be handed from thread to thread).
class SpeechRecognizer {
public:
    static constexpr int sampleRate = 16000;  // what process() takes: mono float samples in [-1, 1]

    virtual ~SpeechRecognizer() = default;

    // Makes the given words (single words or short phrases) known to the search where the model can say
    // them; results spell them as given. Each call replaces the words of the last one (an empty list
    // leaves only the model's own), and a recogniser starts with none, whatever an earlier one was given.
    // Takes effect at once, for the utterance open now too (words on screen come a moment after the
    // dictation began).
    virtual bool setWords(const QStringList& words, QString& error) = 0;
    virtual bool startUtterance(QString& error) = 0;
    virtual bool process(const float* samples, std::size_t count, QString& error) = 0;
    // Whether the audio processed last held speech (the decoder's own voice-activity detection).
    virtual bool inSpeech() const = 0;
    // The best guess so far for the open utterance; empty when nothing was heard yet.
    virtual QString partial() = 0;
    virtual bool endUtterance(QString& error) = 0;
    // After endUtterance: the recognised text (empty when nothing was heard), and up to `count` other
    // wordings of the same audio, best first (they may repeat each other or the text).
    virtual QString result() = 0;
    virtual QStringList alternatives(int count) = 0;
};

// Turns interleaved float audio of one format into 16 kHz mono float samples.
class AudioResampler {
public:
    virtual ~AudioResampler() = default;
    virtual int inputRate() const = 0;
    virtual int inputChannels() const = 0;
    // Appends the converted samples of `frames` input frames to `out`; false when conversion failed.
    virtual bool convert(const float* interleaved, int frames, std::vector<float>& out) = 0;
    // Appends what the converter still holds back (its filter delay) to `out`.
    virtual void drain(std::vector<float>& out) = 0;
};

// A recorded audio file decoded to 16 kHz mono float samples, piece by piece.
class AudioFileSource {
public:
    enum class Read { Data, End, Failed };
    virtual ~AudioFileSource() = default;
    // Replaces `out` with the next samples; Failed sets `error`.
    virtual Read read(std::vector<float>& out, QString& error) = 0;
};

class SpeechService {
public:
    virtual ~SpeechService() = default;

    // The service in use: the installed one (tests), else the system's.
    static SpeechService& shared();
    // The system's own service: the recogniser the `speechEngine` setting picks ("auto": Whisper when its
    // server program and a model are there, else PocketSphinx; "whisper"; "pocketsphinx").
    static SpeechService& system();
    // Makes `service` the shared one until it is uninstalled (nullptr puts the system's back).
    static void install(std::shared_ptr<SpeechService> service);

    // The identifier (BCP-47, "en-US") of the installed model's locale equivalent to `localeID`, or none.
    virtual std::optional<QString> supportedLocale(const QString& localeID) = 0;
    // Makes sure the model for that locale is in place and ready; false with `error` when it is not.
    virtual bool installModel(const QString& localeID, QString& error) = 0;
    virtual std::unique_ptr<SpeechRecognizer> makeRecognizer(QString& error) = 0;
    // A converter from `rate` Hz, `channels` channels; none when that format cannot be converted.
    virtual std::unique_ptr<AudioResampler> makeResampler(int rate, int channels) = 0;
    virtual std::unique_ptr<AudioFileSource> openAudioFile(const QString& path, QString& error) = 0;
    // Whether the recognisers it makes write sentence marks (".", "?", "!"). Without them, the end of
    // each finished phrase is the only sentence end there is.
    virtual bool punctuates() { return false; }
    // The recogniser the next makeRecognizer gives, in words ("Whisper base.en", "PocketSphinx").
    virtual QString recognizerName() { return QString(); }
};
