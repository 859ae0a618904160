#pragma once
// The system's speech service: PocketSphinx with the US English model of the pocketsphinx-en-us package,
// FFmpeg for files and sample-rate conversion.
#include <QString>
#include <functional>
#include <memory>

#include "platform/SpeechRecognizer.h"

class DecoderPool;

class PocketSphinxService final : public SpeechService {
public:
    static QString defaultModelDir();  // /usr/share/pocketsphinx/model/en-us
    explicit PocketSphinxService(QString modelDir = defaultModelDir());
    ~PocketSphinxService() override;

    std::optional<QString> supportedLocale(const QString& localeID) override;
    // Checks that the model's files are present and loads one decoder, so the first dictation need not wait.
    bool installModel(const QString& localeID, QString& error) override;
    std::unique_ptr<SpeechRecognizer> makeRecognizer(QString& error) override;
    std::unique_ptr<AudioResampler> makeResampler(int rate, int channels) override;
    std::unique_ptr<AudioFileSource> openAudioFile(const QString& path, QString& error) override;
    bool punctuates() override;

    // The decoder kept for the next recogniser stays while `serving` says this service serves the
    // dictations; otherwise it is let go a minute after its last use. Always kept when never set.
    void keepDecoderWhile(std::function<bool()> serving);
    bool holdsIdleDecoder() const;

    // Whether the language model of `recognizer` (one of ours) gives `word` a chance now.
    static bool languageModelKnows(SpeechRecognizer& recognizer, const QString& word);

private:
    std::shared_ptr<DecoderPool> pool_;
};
