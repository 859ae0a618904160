#pragma once
// Recognises the microphone audio of one dictation while the user talks, so the text is ready at key-up.
// The recorder's buffers (append) are queued until the recogniser runs, then handed to it in capture
// order; one worker thread converts them, decodes them and reports the results (onText, onFinal).
// One transcriber serves one run and is never restarted. start() and finish() block (the model loads,
// the decoder catches up), so callers run them on a task of their own and keep the transcriber alive
// (a shared pointer held by that task) until start() has returned.
#include <QList>
#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "input/AudioBuffer.h"
#include "input/SpeechDoubt.h"
#include "input/SpeechResult.h"

class PhraseRecognizer;
class SpeechRecognizer;
class SpeechService;

class LiveTranscriber {
public:
    static constexpr int maxPending = 400;  // buffers kept while the recogniser starts

    LiveTranscriber();
    ~LiveTranscriber();  // cancels a run still going and waits for its worker
    LiveTranscriber(const LiveTranscriber&) = delete;
    LiveTranscriber& operator=(const LiveTranscriber&) = delete;

    // Set before start(); called on the worker thread. onText gets the whole text so far (finished phrases
    // and the phrase being heard), onFinal each finished phrase once.
    std::function<void(const QString&)> onText;
    std::function<void(const QString&)> onFinal;

    // Starts the recogniser with the given contextual words; blocks while the model loads (call it off
    // the event loop). A failure is logged and makes finish() return none.
    void start(const QStringList& vocabulary);
    // One microphone buffer (the recorder's audio thread). Queues, hands on or drops a copy.
    void append(const AudioBuffer& buffer);
    // More contextual words (words on screen), after the start's; they replace those of the last call.
    // Words given before the recogniser runs are kept for it, so they reach its first utterance.
    void addContext(const QStringList& words);
    // Ends the input, waits until the recogniser has finished and returns the text, or none.
    std::optional<QString> finish();
    // Ends the input and stops the recogniser at once; returns without waiting.
    void cancel();
    // The doubtful spots of the finished phrases, in order; complete once finish() has returned.
    QList<SpeechDoubt> doubts() const;
    // Where each finished phrase ends in the text finish() returned (UTF-16 offsets, in order); complete
    // once finish() has returned. A recogniser without sentence marks has no other sentence end.
    QList<qsizetype> phraseEnds() const;

private:
    enum class State { Idle, Starting, Running, Failed, Finished, Cancelled };
    // A buffer's own copy: the recorder's samples are valid only during the call.
    struct Copy {
        std::vector<float> samples;
        int frames = 0;
        int channels = 1;
        int sampleRate = 0;
    };
    class Stream;
    struct Collector;

    static std::optional<Copy> copy(const AudioBuffer& buffer);
    // `base` followed by those of `extra` it lacks.
    static QStringList withExtra(const QStringList& base, const QStringList& extra);
    void fail(const QString& error);
    void collect(Collector& collector, const SpeechResult& result);
    void run(std::shared_ptr<Stream> stream, std::unique_ptr<SpeechRecognizer> recognizer,
             std::unique_ptr<PhraseRecognizer> phrases, std::unique_ptr<Collector> collector);

    mutable std::mutex lock_;
    State state_ = State::Idle;
    std::shared_ptr<Stream> stream_;
    std::thread worker_;
    std::deque<Copy> pending_;
    QList<SpeechDoubt> doubts_;
    QList<qsizetype> phraseEnds_;  // in the untrimmed text
    QStringList baseWords_;
    QStringList extraWords_;  // of the last addContext
    int extraChanges_ = 0;
    SpeechService* service_ = nullptr;
    // Written by the worker before it ends; read after it was joined.
    QString text_;
    bool finalizeFailed_ = false;
};
