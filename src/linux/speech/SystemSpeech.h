#pragma once
// The system's speech service: Whisper on our own speech server, or PocketSphinx, as the `speechEngine`
// setting and what is installed decide at each new recogniser; PocketSphinx also takes over a Whisper
// run whose server fails. Files and sample rates go through FFmpeg either way.
#include <QString>

#include "platform/SpeechRecognizer.h"

class WhisperServer;

class SystemSpeech final : public SpeechService {
public:
    enum class Engine { whisper, pocketSphinx };

    // `pocketSphinx` serves when Whisper does not; neither is owned.
    SystemSpeech(SpeechService& pocketSphinx, WhisperServer& whisper);

    // The recogniser a new run gets now.
    Engine engine() const;

    std::optional<QString> supportedLocale(const QString& localeID) override;
    // With Whisper: starts the server so the first dictation need not wait (PocketSphinx is made ready
    // instead when it cannot start).
    bool installModel(const QString& localeID, QString& error) override;
    std::unique_ptr<SpeechRecognizer> makeRecognizer(QString& error) override;
    std::unique_ptr<AudioResampler> makeResampler(int rate, int channels) override;
    std::unique_ptr<AudioFileSource> openAudioFile(const QString& path, QString& error) override;
    QString recognizerName() override;
    // Whisper writes sentence marks and capitals; PocketSphinx does not.
    bool punctuates() override;

private:
    SpeechService& pocketSphinx_;
    WhisperServer& whisper_;
};
