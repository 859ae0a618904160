#pragma once
// A speech service that follows a script instead of listening. Its recogniser takes any piece of audio
// with a sample of magnitude 0.01 or more as speech and silence otherwise; the utterance that has had
// speech is the next phrase of the script. It records what it was given, and can be told to fail.
#include <QMap>
#include <QString>
#include <QStringList>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/SpeechRecognizer.h"

class ScriptedSpeech final : public SpeechService, public std::enable_shared_from_this<ScriptedSpeech> {
public:
    struct Phrase {
        QString text;              // the result when the utterance ends
        QStringList partials;      // successive partial() answers while it is heard (the last one repeats)
        QStringList alternatives;  // the n-best list
    };

    // Makes a fresh double the shared speech service (SpeechService::install(nullptr) puts the system's back).
    static std::shared_ptr<ScriptedSpeech> install();
    ~ScriptedSpeech() override;

    // --- the script (set before use) ---
    QList<Phrase> phrases;
    std::optional<QString> supported = QStringLiteral("en-US");  // answer of supportedLocale, whatever is asked
    QString modelError;                                          // installModel fails with it when set
    QString makeError;                                           // makeRecognizer fails with it when set
    QString wordsError;                                          // setWords fails with it when set
    QString startError;                                          // startUtterance fails with it when set
    QString endError;                                            // endUtterance fails with it when set
    long failProcessAfter = -1;               // process fails once this many samples were taken (negative: never)
    QMap<QString, std::vector<float>> files;  // openAudioFile gives these samples; other paths fail

    // makeRecognizer waits until release() while held (a recogniser that is slow to start).
    void hold();
    void release();
    // Waits (up to 10 s) until a makeRecognizer call is waiting on the hold.
    bool waitForStartHeld();

    // --- what happened ---
    std::vector<float> fed() const;
    std::size_t fedCount() const;
    QList<QStringList> wordCalls() const;
    // For each setWords call, how many samples had been processed before it.
    QList<std::size_t> wordCallsAt() const;
    QStringList installedLocales() const;
    int recognizersMade() const;
    int resamplersMade() const;
    int utterancesStarted() const;

    // SpeechService
    std::optional<QString> supportedLocale(const QString& localeID) override;
    bool installModel(const QString& localeID, QString& error) override;
    std::unique_ptr<SpeechRecognizer> makeRecognizer(QString& error) override;
    // A stand-in converter: keeps the first channel of every (rate / 16000)th frame.
    std::unique_ptr<AudioResampler> makeResampler(int rate, int channels) override;
    std::unique_ptr<AudioFileSource> openAudioFile(const QString& path, QString& error) override;

private:
    friend class ScriptedRecognizer;
    ScriptedSpeech() = default;

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    bool held_ = false;
    bool waiting_ = false;
    std::vector<float> fed_;
    QList<QStringList> wordCalls_;
    QList<std::size_t> wordCallsAt_;
    QStringList installed_;
    int recognizers_ = 0;
    int resamplers_ = 0;
    int utterances_ = 0;
    int nextPhrase_ = 0;
};
