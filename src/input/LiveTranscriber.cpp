#include "input/LiveTranscriber.h"

#include <QSet>
#include <algorithm>
#include <condition_variable>

#include "core/Log.h"
#include "input/PhraseRecognizer.h"
#include "input/Transcriber.h"
#include "platform/SpeechRecognizer.h"

// The recogniser's input: copied buffers and word changes, in the order they were given, from any
// thread, unbounded. The worker takes them one by one.
class LiveTranscriber::Stream {
public:
    struct Item {
        Copy audio;
        std::optional<QStringList> words;
    };

    void push(Item item) {
        {
            std::lock_guard<std::mutex> hold(mutex_);
            if (closed_) return;
            items_.push_back(std::move(item));
        }
        wake_.notify_one();
    }
    // No more input; what was given is still taken.
    void close() {
        {
            std::lock_guard<std::mutex> hold(mutex_);
            closed_ = true;
        }
        wake_.notify_one();
    }
    // No more input, and what is left is dropped.
    void cancel() {
        {
            std::lock_guard<std::mutex> hold(mutex_);
            closed_ = cancelled_ = true;
            items_.clear();
        }
        wake_.notify_one();
    }
    bool cancelled() const {
        std::lock_guard<std::mutex> hold(mutex_);
        return cancelled_;
    }
    // Waits for the next item; false once the input has ended and nothing is left.
    bool pop(Item& item) {
        std::unique_lock<std::mutex> hold(mutex_);
        wake_.wait(hold, [this] { return closed_ || !items_.empty(); });
        if (items_.empty()) return false;
        item = std::move(items_.front());
        items_.pop_front();
        return true;
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Item> items_;
    bool closed_ = false;
    bool cancelled_ = false;
};

struct LiveTranscriber::Collector {
    std::shared_ptr<Stream> stream;
    std::function<void(const QString&)> onText;
    std::function<void(const QString&)> onFinal;
    QString finished;
    QString unfinished;
};

LiveTranscriber::LiveTranscriber() = default;

LiveTranscriber::~LiveTranscriber() {
    cancel();
    if (worker_.joinable()) worker_.join();
}

std::optional<LiveTranscriber::Copy> LiveTranscriber::copy(const AudioBuffer& buffer) {
    if (!buffer.samples || buffer.frames < 0 || buffer.channels <= 0 || buffer.sampleRate <= 0) return std::nullopt;
    Copy copied;
    copied.samples.assign(buffer.samples, buffer.samples + static_cast<std::size_t>(buffer.frames) *
                                                               static_cast<std::size_t>(buffer.channels));
    copied.frames = buffer.frames;
    copied.channels = buffer.channels;
    copied.sampleRate = buffer.sampleRate;
    return copied;
}

QStringList LiveTranscriber::withExtra(const QStringList& base, const QStringList& extra) {
    QStringList all = base;
    QSet<QString> seen(base.begin(), base.end());
    for (const QString& word : extra) {
        if (!seen.contains(word)) all << word;
        seen.insert(word);
    }
    return all;
}

void LiveTranscriber::start(const QStringList& vocabulary) {
    auto collector = std::make_unique<Collector>();
    QStringList words;
    int changes = 0;
    {
        std::lock_guard<std::mutex> hold(lock_);
        if (state_ != State::Idle) return;
        state_ = State::Starting;
        baseWords_ = vocabulary;
        words = withExtra(vocabulary, extraWords_);
        changes = extraChanges_;
        service_ = &SpeechService::shared();
        collector->onText = onText;
        collector->onFinal = onFinal;
    }
    QString error;
    std::unique_ptr<SpeechRecognizer> recognizer = service_->makeRecognizer(error);
    if (!recognizer) return fail(error);
    if (!words.isEmpty() && !recognizer->setWords(words, error)) return fail(error);
    auto stream = std::make_shared<Stream>();
    collector->stream = stream;
    Collector* sink = collector.get();
    auto phrases = std::make_unique<PhraseRecognizer>(
        *recognizer, true, [this, sink](const SpeechResult& result) { collect(*sink, result); });
    if (!phrases->begin(error)) return fail(error);

    std::thread worker(&LiveTranscriber::run, this, stream, std::move(recognizer), std::move(phrases),
                       std::move(collector));
    // The queued buffers go into the stream under the lock, before any new buffer can see the recogniser
    // running, so the audio keeps its capture order and only the worker ever converts it.
    std::lock_guard<std::mutex> hold(lock_);
    worker_ = std::move(worker);
    if (state_ != State::Starting) {  // cancelled meanwhile
        stream->cancel();
        return;
    }
    // Words given while the recogniser loaded go before the first audio.
    if (extraChanges_ != changes) stream->push(Stream::Item{{}, withExtra(baseWords_, extraWords_)});
    for (Copy& buffer : pending_) stream->push(Stream::Item{std::move(buffer), std::nullopt});
    pending_.clear();
    stream_ = stream;
    state_ = State::Running;
}

void LiveTranscriber::fail(const QString& error) {
    slog(QStringLiteral("live transcribe unavailable: ") + error);
    std::lock_guard<std::mutex> hold(lock_);
    if (state_ == State::Starting) state_ = State::Failed;
    pending_.clear();
}

void LiveTranscriber::append(const AudioBuffer& buffer) {
    std::shared_ptr<Stream> stream;
    {
        std::lock_guard<std::mutex> hold(lock_);
        switch (state_) {
            case State::Idle:
            case State::Starting:
                if (pending_.size() < static_cast<std::size_t>(maxPending)) {
                    if (std::optional<Copy> copied = copy(buffer)) pending_.push_back(std::move(*copied));
                }
                return;
            case State::Running:
                stream = stream_;
                break;
            default:
                return;
        }
    }
    if (std::optional<Copy> copied = copy(buffer)) stream->push(Stream::Item{std::move(*copied), std::nullopt});
}

void LiveTranscriber::addContext(const QStringList& words) {
    if (words.isEmpty()) return;
    std::shared_ptr<Stream> stream;
    QStringList all;
    {
        std::lock_guard<std::mutex> hold(lock_);
        switch (state_) {
            case State::Idle:
            case State::Starting:  // start() hands them on
                extraWords_ = words;
                ++extraChanges_;
                return;
            case State::Running:
                extraWords_ = words;
                stream = stream_;
                all = withExtra(baseWords_, words);
                break;
            default:
                return;
        }
    }
    stream->push(Stream::Item{{}, all});
}

std::optional<QString> LiveTranscriber::finish() {
    std::shared_ptr<Stream> stream;
    std::thread worker;
    {
        std::lock_guard<std::mutex> hold(lock_);
        if (state_ != State::Running) return std::nullopt;
        state_ = State::Finished;
        stream = stream_;
        worker = std::move(worker_);
    }
    stream->close();
    if (worker.joinable()) worker.join();
    if (finalizeFailed_) return std::nullopt;
    const QString text = text_.trimmed();
    if (text.isEmpty()) return std::nullopt;
    return text;
}

void LiveTranscriber::cancel() {
    std::shared_ptr<Stream> stream;
    {
        std::lock_guard<std::mutex> hold(lock_);
        if (state_ == State::Failed || state_ == State::Finished || state_ == State::Cancelled) return;
        state_ = State::Cancelled;
        pending_.clear();
        stream = stream_;
    }
    if (stream) stream->cancel();
}

QList<SpeechDoubt> LiveTranscriber::doubts() const {
    std::lock_guard<std::mutex> hold(lock_);
    return doubts_;
}

QList<qsizetype> LiveTranscriber::phraseEnds() const {
    std::lock_guard<std::mutex> hold(lock_);
    // finish() trims the text: the offsets follow.
    qsizetype lead = 0;
    while (lead < text_.size() && text_.at(lead).isSpace()) ++lead;
    const qsizetype size = text_.trimmed().size();
    QList<qsizetype> out;
    for (qsizetype end : phraseEnds_) {
        const qsizetype at = std::clamp(end - lead, qsizetype(0), size);
        if (at > 0 && (out.isEmpty() || out.back() < at)) out.append(at);
    }
    return out;
}

void LiveTranscriber::collect(Collector& collector, const SpeechResult& result) {
    if (collector.stream->cancelled()) return;
    if (result.isFinal) {
        collector.finished += result.text;
        const QList<SpeechDoubt> found = Transcriber::doubts(result);
        {
            std::lock_guard<std::mutex> hold(lock_);
            doubts_ += found;
            phraseEnds_.append(collector.finished.size());
        }
        if (collector.onFinal) collector.onFinal(result.text);
        collector.unfinished.clear();
    } else {
        collector.unfinished = result.text;
    }
    if (collector.onText) collector.onText(collector.finished + collector.unfinished);
}

// The worker: converts each buffer to the recogniser's format (one converter, kept while the microphone
// format stays the same), decodes it and reports the results, until the input ends.
void LiveTranscriber::run(std::shared_ptr<Stream> stream, std::unique_ptr<SpeechRecognizer> recognizer,
                          std::unique_ptr<PhraseRecognizer> phrases, std::unique_ptr<Collector> collector) {
    std::unique_ptr<AudioResampler> converter;
    std::vector<float> converted;
    QString error;
    bool broken = false;
    Stream::Item item;
    while (stream->pop(item)) {
        if (item.words) {
            if (!phrases->setWords(*item.words, error))
                slog(QStringLiteral("mirror: recogniser didn't take the extra words: ") + error);
            continue;
        }
        const Copy& buffer = item.audio;
        const float* samples = buffer.samples.data();
        std::size_t count = buffer.samples.size();
        if (buffer.sampleRate != SpeechRecognizer::sampleRate || buffer.channels != 1) {
            if (!converter || converter->inputRate() != buffer.sampleRate ||
                converter->inputChannels() != buffer.channels)
                converter = service_->makeResampler(buffer.sampleRate, buffer.channels);
            if (!converter) continue;
            converted.clear();
            if (!converter->convert(buffer.samples.data(), buffer.frames, converted)) continue;
            samples = converted.data();
            count = converted.size();
        }
        if (count == 0) continue;
        if (!phrases->push(samples, count, error)) {
            slog(QStringLiteral("live transcribe: ") + error);
            broken = true;
            break;
        }
    }
    if (broken) {
        while (stream->pop(item)) {
        }  // the rest of the input is dropped; the phrases so far stand
    } else if (!stream->cancelled()) {
        if (converter) {
            converted.clear();
            converter->drain(converted);
            if (!converted.empty() && !phrases->push(converted.data(), converted.size(), error)) {
                slog(QStringLiteral("live transcribe: ") + error);
                broken = true;
            }
        }
        if (!broken && !phrases->finish(error)) {
            slog(QStringLiteral("live finish: ") + error);
            finalizeFailed_ = true;
        }
    }
    text_ = collector->finished;
    phrases.reset();  // before the recogniser it drives
    recognizer.reset();
}
