#include "support/ScriptedSpeech.h"

#include <chrono>
#include <cmath>

class ScriptedRecognizer final : public SpeechRecognizer {
public:
    explicit ScriptedRecognizer(std::shared_ptr<ScriptedSpeech> script) : script_(std::move(script)) {}

    bool setWords(const QStringList& words, QString& error) override {
        std::lock_guard<std::mutex> hold(script_->mutex_);
        script_->wordCalls_ << words;
        script_->wordCallsAt_ << script_->fed_.size();
        error = script_->wordsError;
        return error.isEmpty();
    }
    bool startUtterance(QString& error) override {
        std::lock_guard<std::mutex> hold(script_->mutex_);
        if (!script_->startError.isEmpty()) {
            error = script_->startError;
            return false;
        }
        ++script_->utterances_;
        heard_ = false;
        partial_ = 0;
        return true;
    }
    bool process(const float* samples, std::size_t count, QString& error) override {
        std::lock_guard<std::mutex> hold(script_->mutex_);
        const long limit = script_->failProcessAfter;
        if (limit >= 0 && static_cast<long>(script_->fed_.size() + count) > limit) {
            error = QStringLiteral("scripted processing failure");
            return false;
        }
        script_->fed_.insert(script_->fed_.end(), samples, samples + count);
        speaking_ = false;
        for (std::size_t i = 0; i < count; ++i) speaking_ = speaking_ || std::fabs(samples[i]) >= 0.01f;
        heard_ = heard_ || speaking_;
        return true;
    }
    bool inSpeech() const override { return speaking_; }
    QString partial() override {
        std::lock_guard<std::mutex> hold(script_->mutex_);
        const ScriptedSpeech::Phrase* phrase = current();
        if (!heard_ || !phrase || phrase->partials.isEmpty()) return {};
        return phrase->partials.at(std::min<qsizetype>(partial_++, phrase->partials.size() - 1));
    }
    bool endUtterance(QString& error) override {
        std::lock_guard<std::mutex> hold(script_->mutex_);
        if (!script_->endError.isEmpty()) {
            error = script_->endError;
            return false;
        }
        result_ = {};
        if (heard_) {
            if (const ScriptedSpeech::Phrase* phrase = current()) result_ = *phrase;
            ++script_->nextPhrase_;
        }
        return true;
    }
    QString result() override { return result_.text; }
    QStringList alternatives(int count) override { return result_.alternatives.mid(0, count); }

private:
    const ScriptedSpeech::Phrase* current() const {
        const int at = script_->nextPhrase_;
        return at < script_->phrases.size() ? &script_->phrases.at(at) : nullptr;
    }

    std::shared_ptr<ScriptedSpeech> script_;
    bool speaking_ = false;
    bool heard_ = false;
    qsizetype partial_ = 0;
    ScriptedSpeech::Phrase result_;
};

namespace {

class ScriptedResampler final : public AudioResampler {
public:
    ScriptedResampler(int rate, int channels) : rate_(rate), channels_(channels) {}
    int inputRate() const override { return rate_; }
    int inputChannels() const override { return channels_; }
    bool convert(const float* interleaved, int frames, std::vector<float>& out) override {
        const int step = std::max(1, rate_ / SpeechRecognizer::sampleRate);
        for (int frame = 0; frame < frames; frame += step) out.push_back(interleaved[frame * channels_]);
        return true;
    }
    void drain(std::vector<float>&) override {}

private:
    int rate_;
    int channels_;
};

class ScriptedFile final : public AudioFileSource {
public:
    explicit ScriptedFile(std::vector<float> samples) : samples_(std::move(samples)) {}
    Read read(std::vector<float>& out, QString&) override {
        out.clear();
        const std::size_t take = std::min<std::size_t>(1024, samples_.size() - at_);
        out.assign(samples_.begin() + static_cast<long>(at_), samples_.begin() + static_cast<long>(at_ + take));
        at_ += take;
        return out.empty() ? Read::End : Read::Data;
    }

private:
    std::vector<float> samples_;
    std::size_t at_ = 0;
};

}  // namespace

std::shared_ptr<ScriptedSpeech> ScriptedSpeech::install() {
    std::shared_ptr<ScriptedSpeech> speech(new ScriptedSpeech());
    SpeechService::install(speech);
    return speech;
}

ScriptedSpeech::~ScriptedSpeech() = default;

void ScriptedSpeech::hold() {
    std::lock_guard<std::mutex> lock(mutex_);
    held_ = true;
}

void ScriptedSpeech::release() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        held_ = false;
    }
    changed_.notify_all();
}

bool ScriptedSpeech::waitForStartHeld() {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(10), [this] { return waiting_; });
}

std::vector<float> ScriptedSpeech::fed() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return fed_;
}

std::size_t ScriptedSpeech::fedCount() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return fed_.size();
}

QList<QStringList> ScriptedSpeech::wordCalls() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return wordCalls_;
}

QList<std::size_t> ScriptedSpeech::wordCallsAt() const {
    std::lock_guard<std::mutex> hold(mutex_);
    return wordCallsAt_;
}

QStringList ScriptedSpeech::installedLocales() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return installed_;
}

int ScriptedSpeech::recognizersMade() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return recognizers_;
}

int ScriptedSpeech::resamplersMade() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return resamplers_;
}

int ScriptedSpeech::utterancesStarted() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return utterances_;
}

std::optional<QString> ScriptedSpeech::supportedLocale(const QString&) { return supported; }

bool ScriptedSpeech::installModel(const QString& localeID, QString& error) {
    std::lock_guard<std::mutex> lock(mutex_);
    installed_ << localeID;
    error = modelError;
    return error.isEmpty();
}

std::unique_ptr<SpeechRecognizer> ScriptedSpeech::makeRecognizer(QString& error) {
    std::unique_lock<std::mutex> lock(mutex_);
    waiting_ = true;
    changed_.notify_all();
    changed_.wait(lock, [this] { return !held_; });
    waiting_ = false;
    if (!makeError.isEmpty()) {
        error = makeError;
        return nullptr;
    }
    ++recognizers_;
    return std::make_unique<ScriptedRecognizer>(shared_from_this());
}

std::unique_ptr<AudioResampler> ScriptedSpeech::makeResampler(int rate, int channels) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (rate <= 0 || channels <= 0) return nullptr;
    ++resamplers_;
    return std::make_unique<ScriptedResampler>(rate, channels);
}

std::unique_ptr<AudioFileSource> ScriptedSpeech::openAudioFile(const QString& path, QString& error) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!files.contains(path)) {
        error = QStringLiteral("no such scripted file: ") + path;
        return nullptr;
    }
    return std::make_unique<ScriptedFile>(files.value(path));
}
