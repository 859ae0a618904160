#include "screenrec/NarrationTranscriber.h"

#include <algorithm>
#include <vector>

#include "core/Log.h"
#include "core/Uuid.h"
#include "core/WordStore.h"
#include "input/PhraseRecognizer.h"
#include "platform/SpeechRecognizer.h"

namespace NarrationTranscriber {

QList<Segment> transcribeSegments(const QString& path, const QString& speaker) {
    QList<Segment> lines;
    QString error;
    SpeechService& service = SpeechService::shared();
    std::unique_ptr<SpeechRecognizer> recognizer = service.makeRecognizer(error);
    std::unique_ptr<AudioFileSource> source = recognizer ? service.openAudioFile(path, error) : nullptr;
    if (!recognizer || !source) {
        slog(QStringLiteral("meeting analyze ") + speaker + QStringLiteral(": ") + error);
        return lines;
    }
    const QStringList words = WordStore::shared().vocabulary();
    if (!words.isEmpty() && !recognizer->setWords(words, error))
        slog(QStringLiteral("meeting analyze ") + speaker + QStringLiteral(": ") + error);

    std::size_t position = 0;                // samples handed over so far
    std::optional<std::size_t> speechBegan;  // where the open phrase was first heard
    std::size_t lastEnd = 0;
    PhraseRecognizer phrases(*recognizer, false, [&](const SpeechResult& result) {
        const QString text = WordStore::shared().applyFixes(result.text.trimmed());
        const std::size_t began = speechBegan.value_or(lastEnd);
        speechBegan.reset();
        lastEnd = position;
        if (text.isEmpty()) return;
        lines.append({Uuid::make(), speaker, double(began) / SpeechRecognizer::sampleRate, text});
    });
    if (!phrases.begin(error)) {
        slog(QStringLiteral("meeting analyze ") + speaker + QStringLiteral(": ") + error);
        return lines;
    }
    std::vector<float> samples;
    for (;;) {
        const AudioFileSource::Read read = source->read(samples, error);
        if (read == AudioFileSource::Read::End) break;
        if (read == AudioFileSource::Read::Failed) {
            slog(QStringLiteral("meeting transcribe ") + speaker + QStringLiteral(": ") + error);
            return lines;
        }
        // Small pieces, so that the moment speech begins is known to within a piece.
        for (std::size_t at = 0; at < samples.size(); at += PhraseRecognizer::pieceSize) {
            const std::size_t n = std::min(PhraseRecognizer::pieceSize, samples.size() - at);
            if (!phrases.push(samples.data() + at, n, error)) {
                slog(QStringLiteral("meeting transcribe ") + speaker + QStringLiteral(": ") + error);
                return lines;
            }
            position += n;
            if (!speechBegan && recognizer->inSpeech()) speechBegan = position - n;
        }
    }
    if (!phrases.finish(error)) slog(QStringLiteral("meeting transcribe ") + speaker + QStringLiteral(": ") + error);
    return lines;
}

}  // namespace NarrationTranscriber
