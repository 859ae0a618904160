#include "cleanup/CruxPass.h"

#include "cleanup/ModelGate.h"
#include "text/Graphemes.h"

namespace Cleaner {

namespace {

constexpr int longestRead = 20000;
constexpr int answerBudget = 500;

const char* const kCruxRules =
    "You give the crux of a piece of text for a busy reader: the TL;DR in one sentence, the key points, and any "
    "actions asked of the reader.\n"
    "Use only what the text says. Plain words, Australian spelling. Never invent names, numbers or dates.";

}  // namespace

std::optional<CruxNotes> crux(const QString& text, const Context& context) {
    if (!modelGateOpen() || text.isEmpty()) return std::nullopt;
    const QString prompt = QStringLiteral("Text:\n") + Graphemes::prefix(text, longestRead);
    return run<CruxNotes>(QString::fromUtf8(kCruxRules), prompt, std::nullopt, answerBudget, context);
}

}  // namespace Cleaner
