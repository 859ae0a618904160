/*
 * Routes each speech request to Whisper or PocketSphinx. engine() makes that choice afresh at
 * every call, from the setting and the state of the Whisper server, and no answer is kept here, so
 * two calls in a row can differ. Resampling and file reading go to the PocketSphinx service
 * whichever engine is chosen.
 */
#include "linux/speech/SystemSpeech.h"

#include <mutex>

#include "core/Log.h"
#include "core/Settings.h"
#include "linux/speech/WhisperRecognizer.h"
#include "linux/speech/WhisperServer.h"

namespace {

// Says once why a Whisper that was asked for is not used, and again only when the reason changes.
void noteNoWhisper(const QString& why) {
    static std::mutex mutex;
    static QString noted;
    std::lock_guard guard(mutex);
    if (noted == why) return;
    noted = why;
    slog(QStringLiteral("speech: ") + why + QStringLiteral("; using PocketSphinx"));
}

}  // namespace

SystemSpeech::SystemSpeech(SpeechService& pocketSphinx, WhisperServer& whisper)
    : pocketSphinx_(pocketSphinx), whisper_(whisper) {}

SystemSpeech::Engine SystemSpeech::engine() const {
    const QString setting = Settings::shared().string(QStringLiteral("speechEngine"), QStringLiteral("auto"));
    if (setting == QLatin1String("pocketsphinx")) return Engine::pocketSphinx;
    if (!whisper_.binary()) {
        // Logged only when the setting names Whisper; under "auto" a missing program or model
        // falls back silently.
        if (setting == QLatin1String("whisper")) noteNoWhisper(QStringLiteral("no whisper-server program found"));
        return Engine::pocketSphinx;
    }
    if (!whisper_.installed()) {
        if (setting == QLatin1String("whisper")) noteNoWhisper(QStringLiteral("no Whisper model downloaded"));
        return Engine::pocketSphinx;
    }
    // Reached with program and model both present, so a failed start is logged under "auto" too.
    if (const std::optional<QString> why = whisper_.problem()) {
        noteNoWhisper(QStringLiteral("Whisper could not start: ") + *why);
        return Engine::pocketSphinx;
    }
    return Engine::whisper;
}

std::optional<QString> SystemSpeech::supportedLocale(const QString& localeID) {
    if (engine() == Engine::pocketSphinx) return pocketSphinx_.supportedLocale(localeID);
    // The English models take every English variant.
    QString id = localeID;
    id.replace(QLatin1Char('_'), QLatin1Char('-'));
    // "en_GB" has become "en-GB" and passes on its first part "en"; "de-DE" gives none.
    if (id.section(QLatin1Char('-'), 0, 0).compare(QStringLiteral("en"), Qt::CaseInsensitive) != 0) return std::nullopt;
    return id;
}

bool SystemSpeech::installModel(const QString& localeID, QString& error) {
    if (engine() == Engine::whisper && whisper_.ensureRunning()) return true;
    // PocketSphinx is loaded as en-US whatever was asked for. The requested locale is then judged
    // by the engine chosen at this moment: "en-GB" passes under Whisper, not under PocketSphinx.
    return pocketSphinx_.installModel(QStringLiteral("en-US"), error) && supportedLocale(localeID);
}

std::unique_ptr<SpeechRecognizer> SystemSpeech::makeRecognizer(QString& error) {
    if (engine() == Engine::pocketSphinx) return pocketSphinx_.makeRecognizer(error);
    // The fallback captures this service, which must therefore outlive the recogniser.
    return std::make_unique<WhisperRecognizer>(whisper_,
                                               [this](QString& why) { return pocketSphinx_.makeRecognizer(why); });
}

std::unique_ptr<AudioResampler> SystemSpeech::makeResampler(int rate, int channels) {
    return pocketSphinx_.makeResampler(rate, channels);
}

std::unique_ptr<AudioFileSource> SystemSpeech::openAudioFile(const QString& path, QString& error) {
    return pocketSphinx_.openAudioFile(path, error);
}

QString SystemSpeech::recognizerName() {
    if (engine() == Engine::pocketSphinx) return QStringLiteral("PocketSphinx");
    const std::optional<SpeechModel> model = whisper_.installed();
    return QStringLiteral("Whisper ") + (model ? model->id : QString());
}

bool SystemSpeech::punctuates() { return engine() == Engine::whisper || pocketSphinx_.punctuates(); }
