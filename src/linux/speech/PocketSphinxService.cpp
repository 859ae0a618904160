#include "linux/speech/PocketSphinxService.h"

#include <pocketsphinx.h>
#include <sphinxbase/err.h>
#include <sphinxbase/ngram_model.h>

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <mutex>

#include "core/Clock.h"
#include "core/HeapTrim.h"
#include "core/Log.h"
#include "core/Workers.h"
#include "linux/speech/EspeakPhonemes.h"
#include "linux/speech/FfmpegAudio.h"

// A decoder and the words given a unigram of their own in its language model. Such a word cannot be
// taken out of the model again, so a decoder whose added words are no longer wanted gets a fresh model.
// Words its dictionary lacked were given a pronunciation, which stays: they are spelled as given.
struct Decoder {
    ps_decoder_t* ps = nullptr;
    QSet<QString> added;
    QSet<QString> pronounced;
};

// Loading a decoder takes about half a second and some 100 MB, so one idle decoder is kept for the next
// recogniser (dictations follow each other; a second recogniser at the same time loads its own). While
// another engine serves the dictations, the kept one is let go once unused for a minute.
class DecoderPool : public std::enable_shared_from_this<DecoderPool> {
public:
    explicit DecoderPool(QString dir) : dir_(std::move(dir)) {}
    ~DecoderPool() {
        release_.cancel();
        if (idle_.ps) ps_free(idle_.ps);
    }

    void keepWhile(std::function<bool()> serving) {
        std::lock_guard<std::mutex> hold(mutex_);
        serving_ = std::move(serving);
    }

    bool holdsIdle() {
        std::lock_guard<std::mutex> hold(mutex_);
        return idle_.ps != nullptr;
    }

    const QString& dir() const { return dir_; }

    bool checkFiles(QString& error) const {
        static const char* const needed[] = {
            "en-us/mdef",        "en-us/means",     "en-us/variances",           "en-us/sendump",
            "en-us/feat.params", "en-us/noisedict", "en-us/transition_matrices", "en-us.lm.bin",
            "cmudict-en-us.dict"};
        for (const char* name : needed) {
            const QString path = QDir(dir_).filePath(QString::fromLatin1(name));
            if (!QFileInfo(path).isFile() || !QFileInfo(path).isReadable()) {
                error = QStringLiteral(
                            "the speech model is not installed (%1 is missing; install the "
                            "pocketsphinx-en-us package)")
                            .arg(path);
                return false;
            }
        }
        return true;
    }

    QByteArray languageModelPath() const {
        return QFile::encodeName(QDir(dir_).filePath(QStringLiteral("en-us.lm.bin")));
    }

    Decoder take(QString& error) {
        {
            std::lock_guard<std::mutex> hold(mutex_);
            release_.cancel();
            if (idle_.ps) return std::exchange(idle_, Decoder{});
        }
        if (!checkFiles(error)) return {};
        silenceLibraryLog();
        const QByteArray hmm = QFile::encodeName(QDir(dir_).filePath(QStringLiteral("en-us")));
        const QByteArray lm = languageModelPath();
        const QByteArray dict = QFile::encodeName(QDir(dir_).filePath(QStringLiteral("cmudict-en-us.dict")));
        // -mmap no keeps the language model writable, so that contextual words can be given a probability;
        // -maxhmmpf and no flat-lexicon pass halve the decoding time at about the same accuracy and keep the
        // end of an utterance quick.
        cmd_ln_t* config =
            cmd_ln_init(nullptr, ps_args(), TRUE, "-hmm", hmm.constData(), "-lm", lm.constData(), "-dict",
                        dict.constData(), "-mmap", "no", "-maxhmmpf", "3000", "-fwdflat", "no", nullptr);
        if (!config) {
            error = QStringLiteral("the speech recogniser could not be configured");
            return {};
        }
        ps_decoder_t* ps = ps_init(config);
        cmd_ln_free_r(config);  // the decoder keeps its own reference
        if (!ps) error = QStringLiteral("the speech model in %1 could not be loaded").arg(dir_);
        return Decoder{ps, {}, {}};
    }

    void give(Decoder decoder) {
        {
            std::lock_guard<std::mutex> hold(mutex_);
            if (!idle_.ps) {
                idle_ = std::move(decoder);
                waitToRelease();
                return;
            }
        }
        ps_free(decoder.ps);
    }

    // Loads a decoder into the idle slot when it is empty.
    bool warm(QString& error) {
        {
            std::lock_guard<std::mutex> hold(mutex_);
            if (idle_.ps) return true;
        }
        Decoder decoder = take(error);
        if (!decoder.ps) return false;
        give(std::move(decoder));
        return true;
    }

private:
    // Called holding the lock, with a decoder in the idle slot.
    void waitToRelease() {
        release_.cancel();
        std::weak_ptr<DecoderPool> pool = weak_from_this();
        release_ = Clock::shared().after(unusedFor, [pool] {
            if (auto self = pool.lock()) self->releaseUnused();
        });
    }

    // A minute after the idle decoder came back, unused since: kept while it serves the dictations
    // (and looked at again a minute later), else freed off the event loop.
    void releaseUnused() {
        std::function<bool()> serving;
        {
            std::lock_guard<std::mutex> hold(mutex_);
            if (!idle_.ps) return;
            serving = serving_;
        }
        // Asked without the lock: the question may read settings and the other engine's state.
        const bool keep = !serving || serving();
        Decoder gone;
        {
            std::lock_guard<std::mutex> hold(mutex_);
            if (!idle_.ps) return;
            if (keep) {
                waitToRelease();
                return;
            }
            gone = std::exchange(idle_, Decoder{});
        }
        slog(QStringLiteral("speech: the PocketSphinx decoder unused for a minute is let go (another engine serves)"));
        Workers::start([ps = gone.ps] {
            ps_free(ps);
            HeapTrim::now();  // its many small blocks, freed, go back to the system
        });
    }

    static constexpr double unusedFor = 60;  // seconds

    // The library's log is one global stream; it is switched off once here rather than pointed at a file
    // per decoder, which would close it under a decoder loading on another thread.
    static void silenceLibraryLog() {
        static std::once_flag once;
        std::call_once(once, [] { err_set_logfp(nullptr); });
    }

    QString dir_;
    std::mutex mutex_;
    Decoder idle_;
    std::function<bool()> serving_;  // whether this engine serves the dictations; always when unset
    Timer release_;
};

namespace {

// The decoder's words are lower-case; a word the user spells with capitals inside it (a brand, an
// acronym) is given back in that spelling.
bool unusualSpelling(const QString& word) {
    const QString tail = word.mid(1);
    return tail != tail.toLower();
}

QString trimPunctuation(QString word) {
    while (!word.isEmpty() && (word.front().isPunct() || word.front().isSymbol())) word.remove(0, 1);
    while (!word.isEmpty() && (word.back().isPunct() || word.back().isSymbol())) word.chop(1);
    return word;
}

class PocketSphinxRecognizer final : public SpeechRecognizer {
public:
    PocketSphinxRecognizer(std::shared_ptr<DecoderPool> pool, Decoder decoder)
        : pool_(std::move(pool)), decoder_(std::move(decoder)), ps_(decoder_.ps) {
        // Words an earlier recogniser added to this decoder are not this one's.
        pending_ = !decoder_.added.isEmpty();
    }
    ~PocketSphinxRecognizer() override {
        if (open_) ps_end_utt(ps_);
        pool_->give(std::move(decoder_));
    }

    bool setWords(const QStringList& words, QString& error) override {
        const QStringList before = std::exchange(wanted_, {});
        const QHash<QString, QString> spelledBefore = given_;
        spelling_.clear();
        given_.clear();
        for (const QString& phrase : words) {
            for (const QString& piece : phrase.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
                const QString word = trimPunctuation(piece.trimmed());
                if (word.isEmpty()) continue;
                const QString lower = word.toLower();
                if (unusualSpelling(word)) spelling_.insert(lower, word);
                if (!given_.contains(lower)) given_.insert(lower, word);
                if (!wanted_.contains(lower)) wanted_ << lower;
            }
        }
        // The same words again (the scan at the start of a run finds those its window showed before).
        if (!pending_ && wanted_ == before && given_ == spelledBefore) return true;
        pending_ = true;
        if (!open_) return applyWords(error);
        // The words often come a moment after the utterance opened (a scan of the screen): the audio so
        // far is decoded again with them, so the phrase being said already hears them.
        return !keeping_ || decodeAgain(error);
    }

    bool startUtterance(QString& error) override {
        if (pending_ && !applyWords(error)) return false;
        return open(error);
    }

    bool process(const float* samples, std::size_t count, QString& error) override {
        pcm_.resize(count);
        for (std::size_t i = 0; i < count; ++i) {
            const float s = std::clamp(samples[i], -1.0f, 1.0f);
            pcm_[i] = static_cast<int16>(std::lrint(s * 32767.0f));
        }
        return decode(pcm_.data(), count, error);
    }

    bool inSpeech() const override { return ps_get_in_speech(ps_) != 0; }

    QString partial() override { return respell(ps_get_hyp(ps_, nullptr)); }

    bool endUtterance(QString& error) override {
        open_ = false;
        utterance_ = {};
        if (ps_end_utt(ps_) < 0) {
            error = QStringLiteral("the speech recogniser could not finish the utterance");
            return false;
        }
        return true;
    }

    QString result() override { return respell(ps_get_hyp(ps_, nullptr)); }

    QStringList alternatives(int count) override {
        QStringList out;
        ps_nbest_t* it = ps_nbest(ps_);
        while (it && out.size() < count) {
            out << respell(ps_nbest_hyp(it, nullptr));
            it = ps_nbest_next(it);  // frees the iterator at the end
        }
        if (it) ps_nbest_free(it);
        return out;
    }

    bool knows(const QString& word) const {
        ngram_model_t* lm = currentModel();
        const QByteArray utf8 = word.toLower().toUtf8();
        return lm && ngram_score(lm, utf8.constData(), nullptr) != ngram_zero(lm);
    }

private:
    // Audio of an utterance kept for decoding it again with new words: at most this many samples.
    static constexpr std::size_t keptAudio = 30 * SpeechRecognizer::sampleRate;

    bool decode(const int16* pcm, std::size_t count, QString& error) {
        if (keeping_ && utterance_.size() + count > keptAudio) {
            keeping_ = false;  // a longer one takes new words from its next utterance
            utterance_ = {};
        }
        if (keeping_) utterance_.insert(utterance_.end(), pcm, pcm + count);
        if (ps_process_raw(ps_, pcm, count, FALSE, FALSE) < 0) {
            error = QStringLiteral("the speech recogniser could not process the audio");
            return false;
        }
        return true;
    }

    bool open(QString& error) {
        if (ps_start_utt(ps_) < 0) {
            error = QStringLiteral("the speech recogniser could not start listening");
            return false;
        }
        open_ = true;
        keeping_ = true;
        utterance_.clear();
        return true;
    }

    // Words that cannot be taken leave the search as it was, and the utterance goes on either way.
    bool decodeAgain(QString& error) {
        const std::vector<int16> audio = std::move(utterance_);
        open_ = false;
        if (ps_end_utt(ps_) < 0) {
            error = QStringLiteral("the speech recogniser could not finish the utterance");
            return false;
        }
        const bool took = applyWords(error);
        QString fault;
        if (!open(fault) || (!audio.empty() && !decode(audio.data(), audio.size(), fault))) {
            error = fault;
            return false;
        }
        return took;
    }

    // A word the dictionary lacks gets espeak's pronunciation of its spelling as given. Adding it also
    // gives it a unigram in the model the search uses now.
    bool pronounce(const QString& word) {
        const std::optional<QStringList> phones = EspeakPhonemes::pronounce(given_.value(word, word));
        if (!phones) return false;
        const QByteArray utf8 = word.toUtf8();
        if (ps_add_word(ps_, utf8.constData(), phones->join(QLatin1Char(' ')).toLatin1().constData(), FALSE) < 0)
            return false;
        decoder_.pronounced.insert(word);
        decoder_.added.insert(word);
        return true;
    }

    ngram_model_t* currentModel() const {
        const char* current = ps_get_search(ps_);
        return current ? ps_get_lm(ps_, current) : nullptr;
    }

    // Makes the search hold exactly the model's own words and the wanted ones: a wanted word whose sounds
    // the dictionary has, but which the model gives no chance, gets a unigram of its own; a word the
    // dictionary lacks gets a pronunciation first, when espeak can give one. A model holding added words
    // that are no longer wanted is replaced by a fresh copy first.
    bool applyWords(QString& error) {
        pending_ = false;
        ngram_model_t* lm = currentModel();
        if (!lm) return true;  // not an n-gram search: nothing can be added
        QStringList additions;
        bool pronounced = false;  // the dictionary changed: the search's word tree must be built again
        for (const QString& word : std::as_const(wanted_)) {
            const QByteArray utf8 = word.toUtf8();
            char* phones = ps_lookup_word(ps_, utf8.constData());
            if (phones) {
                std::free(phones);
            } else if (pronounce(word)) {
                pronounced = true;
            } else {
                continue;
            }
            if (decoder_.added.contains(word) || ngram_score(lm, utf8.constData(), nullptr) == ngram_zero(lm))
                additions << word;
        }
        const QSet<QString> wantedAdditions(additions.begin(), additions.end());
        if (!pronounced && wantedAdditions == decoder_.added) return true;
        // A word added to a model that already holds added words was seen to get no chance, so every
        // change starts again from a fresh copy of the model, which takes the words in one go.
        ngram_model_t* fresh = nullptr;
        if (!decoder_.added.isEmpty()) {
            fresh = ngram_model_read(ps_get_config(ps_), pool_->languageModelPath().constData(), NGRAM_AUTO,
                                     ps_get_logmath(ps_));
            if (!fresh) {
                error = QStringLiteral("the speech recogniser could not reload its language model");
                return false;
            }
            lm = fresh;
        }
        // The words `lm` holds beyond its own; the decoder's record changes with the model it describes.
        QSet<QString> held = fresh ? QSet<QString>() : decoder_.added;
        auto fail = [&](const QString& why) {
            if (fresh)
                ngram_model_free(fresh);
            else
                decoder_.added = held;
            error = why;
            return false;
        };
        for (const QString& word : std::as_const(additions)) {
            const QByteArray utf8 = word.toUtf8();
            if (ngram_model_add_word(lm, utf8.constData(), 1.0f) == NGRAM_INVALID_WID)
                return fail(QStringLiteral("the speech recogniser could not add the word \"%1\"").arg(word));
            held.insert(word);
        }
        // The search's word tree is built once; a new search over the model takes the new words.
        const QByteArray old(ps_get_search(ps_));
        const QByteArray next = old == "context-a" ? "context-b" : "context-a";
        if (ps_set_lm(ps_, next.constData(), lm) < 0 || ps_set_search(ps_, next.constData()) < 0)
            return fail(QStringLiteral("the speech recogniser could not take the new words"));
        if (fresh) ngram_model_free(fresh);  // the search holds its own reference
        ps_unset_search(ps_, old.constData());
        decoder_.added = held;
        return true;
    }

    QString respell(const char* text) const {
        QString out = text ? QString::fromUtf8(text).trimmed() : QString();
        if (given_.isEmpty() || out.isEmpty()) return out;
        QStringList words = out.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        for (QString& word : words)
            word = decoder_.pronounced.contains(word) ? given_.value(word, word) : spelling_.value(word, word);
        return words.join(QLatin1Char(' '));
    }

    std::shared_ptr<DecoderPool> pool_;
    Decoder decoder_;
    ps_decoder_t* ps_;
    bool open_ = false;
    bool pending_ = false;  // the search does not yet hold exactly the wanted words
    QStringList wanted_;
    QHash<QString, QString> spelling_;  // lower case to the unusual spellings
    QHash<QString, QString> given_;     // lower case to every wanted word as given
    std::vector<int16> pcm_;
    bool keeping_ = false;  // utterance_ holds all of the open utterance
    std::vector<int16> utterance_;
};

}  // namespace

QString PocketSphinxService::defaultModelDir() { return QStringLiteral("/usr/share/pocketsphinx/model/en-us"); }

PocketSphinxService::PocketSphinxService(QString modelDir)
    : pool_(std::make_shared<DecoderPool>(std::move(modelDir))) {}

PocketSphinxService::~PocketSphinxService() = default;

void PocketSphinxService::keepDecoderWhile(std::function<bool()> serving) { pool_->keepWhile(std::move(serving)); }

bool PocketSphinxService::holdsIdleDecoder() const { return pool_->holdsIdle(); }

std::optional<QString> PocketSphinxService::supportedLocale(const QString& localeID) {
    // The one model there is speaks US English.
    QString id = localeID;
    id.replace(QLatin1Char('_'), QLatin1Char('-'));
    if (id.compare(QStringLiteral("en-US"), Qt::CaseInsensitive) == 0) return QStringLiteral("en-US");
    return std::nullopt;
}

bool PocketSphinxService::installModel(const QString& localeID, QString& error) {
    if (!supportedLocale(localeID)) {
        error = QStringLiteral("no speech model for %1").arg(localeID);
        return false;
    }
    return pool_->warm(error);
}

std::unique_ptr<SpeechRecognizer> PocketSphinxService::makeRecognizer(QString& error) {
    Decoder decoder = pool_->take(error);
    if (!decoder.ps) return nullptr;
    return std::make_unique<PocketSphinxRecognizer>(pool_, std::move(decoder));
}

bool PocketSphinxService::punctuates() { return false; }  // lower-case words only

bool PocketSphinxService::languageModelKnows(SpeechRecognizer& recognizer, const QString& word) {
    const auto* ours = dynamic_cast<const PocketSphinxRecognizer*>(&recognizer);
    return ours && ours->knows(word);
}

std::unique_ptr<AudioResampler> PocketSphinxService::makeResampler(int rate, int channels) {
    return FfmpegResampler::make(rate, channels);
}

std::unique_ptr<AudioFileSource> PocketSphinxService::openAudioFile(const QString& path, QString& error) {
    return FfmpegFileSource::open(path, error);
}
