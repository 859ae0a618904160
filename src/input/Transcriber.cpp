#include "input/Transcriber.h"

#include <QSet>
#include <mutex>

#include "core/Log.h"
#include "input/PhraseRecognizer.h"
#include "platform/SpeechRecognizer.h"

namespace {

std::mutex state_mutex;
std::optional<QString> locale_id;  // none until first read
QList<SpeechDoubt> last_doubts;

// Everyday words that never make a doubt on their own.
const QSet<QString>& smallWords() {
    static const QSet<QString> words = [] {
        QSet<QString> set;
        for (const char* word :
             {"a",   "an",   "the",  "and",  "or",   "but",  "to",    "do",    "of",    "on",   "in",   "at",
              "for", "is",   "it",   "its",  "be",   "so",   "as",    "if",    "we",    "you",  "i",    "he",
              "she", "they", "them", "this", "that", "then", "than",  "there", "their", "with", "will", "all",
              "are", "was",  "were", "not",  "no",   "yes",  "can",   "just",  "also",  "let",  "lets", "us",
              "our", "my",   "me",   "your", "what", "when", "which", "who",   "how",   "now",  "up",   "out",
              "by",  "from", "into", "too",  "very", "well", "oh",    "ok",    "okay"})
            set.insert(QString::fromLatin1(word));
        return set;
    }();
    return words;
}

QString trimPunctuation(const QString& text) {
    const QList<uint> points = text.toUcs4();
    qsizetype start = 0;
    qsizetype end = points.size();
    while (start < end && QChar::isPunct(points[start])) ++start;
    while (end > start && QChar::isPunct(points[end - 1])) --end;
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(points.constData() + start), end - start);
}

void setLocaleID(const QString& id) {
    std::lock_guard<std::mutex> hold(state_mutex);
    locale_id = id;
}

}  // namespace

namespace Transcriber {

QString firstLocaleID(const QLocale& locale) {
    const QString region =
        locale.territory() == QLocale::AnyTerritory ? QString() : QLocale::territoryToCode(locale.territory());
    return QStringLiteral("en-") + (region.isEmpty() ? QStringLiteral("US") : region);
}

QString localeID() {
    std::lock_guard<std::mutex> hold(state_mutex);
    if (!locale_id) locale_id = firstLocaleID(QLocale());
    return *locale_id;
}

bool prepare(QString& error) {
    SpeechService& service = SpeechService::shared();
    const QString wanted = localeID();
    if (const std::optional<QString> supported = service.supportedLocale(wanted)) {
        setLocaleID(*supported);
    } else {
        slog(QStringLiteral("speech: ") + wanted + QStringLiteral(" not supported, using en-US"));
        setLocaleID(QStringLiteral("en-US"));
    }
    return service.installModel(localeID(), error);
}

std::optional<QString> transcribe(const QString& path, const QStringList& vocabulary, QString& error) {
    SpeechService& service = SpeechService::shared();
    std::unique_ptr<SpeechRecognizer> recognizer = service.makeRecognizer(error);
    if (!recognizer) return std::nullopt;
    if (!vocabulary.isEmpty() && !recognizer->setWords(vocabulary, error)) return std::nullopt;
    std::unique_ptr<AudioFileSource> source = service.openAudioFile(path, error);
    if (!source) return std::nullopt;
    {
        std::lock_guard<std::mutex> hold(state_mutex);
        last_doubts.clear();
    }
    QString text;
    PhraseRecognizer phrases(*recognizer, false, [&text](const SpeechResult& result) {
        text += result.text;
        const QList<SpeechDoubt> found = doubts(result);
        std::lock_guard<std::mutex> hold(state_mutex);
        last_doubts += found;
    });
    std::vector<float> samples;
    for (;;) {
        const AudioFileSource::Read read = source->read(samples, error);
        if (read == AudioFileSource::Read::Failed) return std::nullopt;
        if (read == AudioFileSource::Read::End) break;
        if (!phrases.push(samples.data(), samples.size(), error)) return std::nullopt;
    }
    if (!phrases.finish(error)) return std::nullopt;
    return text.trimmed();
}

QList<SpeechDoubt> lastDoubts() {
    std::lock_guard<std::mutex> hold(state_mutex);
    return last_doubts;
}

QString wordKey(const QString& word) {
    QString key;
    for (const uint point : word.toLower().toUcs4()) {
        if (QChar::isLetterOrNumber(point)) key += QString::fromUcs4(reinterpret_cast<const char32_t*>(&point), 1);
    }
    return key;
}

std::optional<std::pair<QString, QString>> narrow(const QString& heard, const QString& alternative) {
    const QStringList heardWords = heard.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const QStringList otherWords = alternative.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const qsizetype shorter = std::min(heardWords.size(), otherWords.size());
    qsizetype p = 0;
    while (p < shorter && wordKey(heardWords[p]) == wordKey(otherWords[p])) ++p;
    qsizetype s = 0;
    while (s < shorter - p &&
           wordKey(heardWords[heardWords.size() - 1 - s]) == wordKey(otherWords[otherWords.size() - 1 - s]))
        ++s;
    const QStringList heardPart = heardWords.mid(p, heardWords.size() - s - p);
    const QStringList otherPart = otherWords.mid(p, otherWords.size() - s - p);
    if (heardPart.size() < 1 || heardPart.size() > 3 || otherPart.size() < 1 || otherPart.size() > 3)
        return std::nullopt;
    const QString hs = trimPunctuation(heardPart.join(QLatin1Char(' ')));
    const QString as = trimPunctuation(otherPart.join(QLatin1Char(' ')));
    const QString heardKey = wordKey(hs);
    const QString otherKey = wordKey(as);
    if (heardKey.isEmpty() || otherKey.isEmpty() || heardKey == otherKey || heardKey.startsWith(otherKey) ||
        otherKey.startsWith(heardKey))
        return std::nullopt;
    if (std::all_of(heardPart.begin(), heardPart.end(),
                    [](const QString& word) { return smallWords().contains(wordKey(word)); }))
        return std::nullopt;
    const QString both = hs + as;
    if (both.contains(QLatin1Char('\'')) || both.contains(QChar(0x2019))) return std::nullopt;
    return std::make_pair(hs, as);
}

QList<SpeechDoubt> doubts(const SpeechResult& result) {
    QList<SpeechDoubt> found;
    for (const QString& alternative : result.alternatives.mid(1, 4)) {
        const auto spot = narrow(result.text, alternative);
        if (!spot) continue;
        auto same = std::find_if(found.begin(), found.end(),
                                 [&](const SpeechDoubt& doubt) { return doubt.heard == spot->first; });
        if (same == found.end()) {
            found << SpeechDoubt{spot->first, {spot->second}};
        } else if (!same->options.contains(spot->second)) {
            same->options << spot->second;
        }
    }
    return found;
}

void resetForTests() {
    std::lock_guard<std::mutex> hold(state_mutex);
    locale_id.reset();
    last_doubts.clear();
}

}  // namespace Transcriber
