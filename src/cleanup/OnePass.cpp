#include "cleanup/OnePass.h"

#include "cleanup/CleanupRules.h"
#include "cleanup/FactGuards.h"
#include "cleanup/ModelGate.h"
#include "cleanup/OutputRecords.h"
#include "cleanup/PromptRules.h"
#include "core/Log.h"
#include "text/Characters.h"
#include "text/UnicodeText.h"
#include "model/Cleaner.h"

namespace Cleaner {

namespace {
constexpr int kChunkLength = 1200;
}  // namespace

int onePassTokens(int chunkLength) { return chunkLength / 2 + 280; }

double onePassLimit(const QList<Tone>& tones, int chunkLength) {
    double factor = 2;
    if (tones.contains(Tone::flourish))
        factor = 3;
    else if (tones.contains(Tone::concise) || tones.contains(Tone::direct))
        factor = 1.5;
    return factor * chunkLength + 80;
}

std::optional<QString> sweepAndMassage(const QString& text, const QList<Tone>& tones, Style style,
                                       const QStringList& words, std::stop_token stop) {
    // The on-device model is not asked for this pass: it needs a local engine.
    if (!localEngineOpen()) return std::nullopt;
    if (tones.isEmpty() || text.isEmpty()) return std::nullopt;

    const QString instructions = oneTimeRules(tones, style, words);
    const Context context{false, std::move(stop)};
    QStringList pieces;
    for (const QString& chunk : chunks(text, kChunkLength)) {
        const int length = Characters::count(chunk);
        const std::optional<MassagedText> answer =
            run<MassagedText>(instructions, QStringLiteral("Speech recognition text: ") + chunk, std::nullopt,
                              onePassTokens(length), context);
        if (!answer) return std::nullopt;
        const QString written = UnicodeText::trimmed(answer->text);
        if (written.isEmpty() || Characters::count(written) > onePassLimit(tones, length) ||
            !factsOK(chunk, written, words)) {
            slog(QStringLiteral("one pass rejected: ") + written);
            return std::nullopt;
        }
        pieces << written;
    }
    return pieces.join(QStringLiteral("\n\n"));
}

}  // namespace Cleaner
