#include "cleanup/GroomPass.h"

#include "cleanup/CleanPass.h"
#include "cleanup/CleanupRules.h"
#include "cleanup/FactGuards.h"
#include "cleanup/FaithfulGuards.h"
#include "cleanup/ModelGate.h"
#include "cleanup/OutputRecords.h"
#include "cleanup/PromptRules.h"
#include "text/Characters.h"
#include "text/Graphemes.h"
#include "text/UnicodeText.h"

namespace Cleaner {

namespace {

constexpr int kChunkLength = 1200;
constexpr qsizetype kLeadLength = 300;

const char* const kLeadOpening = "Already written just before this (context only; don't repeat it): ";

// The last `n` characters of `text` (all of it when shorter).
QString lastCharacters(const QString& text, qsizetype n) {
    const Graphemes::Chars chars = Graphemes::split(text);
    if (qsizetype(chars.size()) <= n) return text;
    return Graphemes::text(Graphemes::Chars(chars.end() - n, chars.end()));
}

}  // namespace

QString groomLead(const std::optional<QString>& before) {
    if (!before || before->isEmpty()) return QString();
    return QString::fromUtf8(kLeadOpening) + QLatin1Char('"') + lastCharacters(*before, kLeadLength) +
           QStringLiteral("\"\n\n");
}

bool groomLengthOK(int answerLength, int chunkLength) {
    return answerLength >= 0.3 * chunkLength && answerLength <= 1.4 * chunkLength + 40;
}

std::optional<QString> groom(const QString& text, Style style, const QStringList& words,
                             const std::optional<QString>& before, const Context& context) {
    if (!modelGateOpen() || text.isEmpty()) return std::nullopt;

    const QString instructions = sweepRules(style, words);
    const QString lead = groomLead(before) + QStringLiteral("Speech recognition text: ");
    QStringList copiedFrom;
    if (before && !before->isEmpty()) copiedFrom << *before;
    if (const std::optional<QString> box = boxContext()) copiedFrom << *box;

    QStringList pieces;
    for (const QString& chunk : chunks(text, kChunkLength)) {
        const std::optional<CleanedText> answer =
            run<CleanedText>(instructions, lead + chunk, std::nullopt, std::nullopt, context);
        if (!answer) return std::nullopt;
        const QString written = dropCopied(UnicodeText::trimmed(answer->text), chunk, copiedFrom);
        // In this order; the first that fails decides (the later ones would log lines of their own).
        const bool accepted =
            !written.isEmpty() && groomLengthOK(Characters::count(written), Characters::count(chunk)) &&
            keepsFacts(chunk, written, words) && keepsWords(chunk, written) && faithful(chunk, written, words);
        pieces << (accepted ? written : clean(chunk, style, words, context).text);
    }
    return pieces.join(QStringLiteral("\n\n"));
}

}  // namespace Cleaner
