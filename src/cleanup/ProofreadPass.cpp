#include "cleanup/ProofreadPass.h"

#include <algorithm>
#include <vector>

#include "cleanup/CleanupRules.h"
#include "cleanup/ModelGate.h"
#include "cleanup/OutputRecords.h"
#include "core/text/Characters.h"
#include "core/text/UnicodeText.h"

namespace Cleaner {

namespace {

constexpr int longestText = 12000;
constexpr int pieceSize = 2500;
constexpr double lowestRatio = 0.85;
constexpr double highestRatio = 1.15;
constexpr qint64 largestTable = 3999999;

const char* const kProofreadRules =
    "You are a careful proofreader. Correct spelling, grammar, punctuation, capitalisation, missing or doubled "
    "words, and wrong words (their/there, affect/effect).\n"
    "Do NOT reword, restyle, shorten or add anything. Keep the author's voice, tone, line breaks, lists and "
    "formatting exactly. Australian spelling.\n"
    "If nothing needs fixing, return the text unchanged. Return only the corrected text.";

}  // namespace

std::optional<QString> proofread(const QString& text, const Context& context) {
    if (!modelGateOpen()) return std::nullopt;
    const int length = Characters::count(text);
    if (length == 0 || length > longestText) return std::nullopt;
    QStringList kept;
    for (const QString& piece : chunks(text, pieceSize)) {
        const int pieceLength = Characters::count(piece);
        std::optional<EditedText> answer =
            run<EditedText>(QString::fromUtf8(kProofreadRules), QStringLiteral("Text to proofread:\n") + piece, 0.0,
                            pieceLength / 2 + 300, context);
        if (!answer) return std::nullopt;
        const QString corrected = UnicodeText::trimmed(answer->text);
        const double ratio = double(Characters::count(corrected)) / double(std::max(pieceLength, 1));
        const bool reshaped = ratio > highestRatio || ratio < lowestRatio;
        kept << (reshaped || corrected.isEmpty() ? piece : corrected);
    }
    return kept.join(text.contains(QStringLiteral("\n\n")) ? QStringLiteral("\n\n") : QStringLiteral(" "));
}

int changes(const QString& a, const QString& b) {
    const QStringList x = UnicodeText::words(a);
    const QStringList y = UnicodeText::words(b);
    if (x == y) return 0;
    const qsizetype n = x.size(), m = y.size();
    // Too big a table for the event loop: the difference of the counts, but never "no change" for texts
    // whose words differ, or a caller would report a clean text and drop the fixes.
    if (qint64(n) * qint64(m) > largestTable) return std::max(int(std::abs(n - m)), 1);
    // The longest common subsequence, one row at a time.
    std::vector<int> previous(size_t(m) + 1, 0), current(size_t(m) + 1, 0);
    for (qsizetype i = 1; i <= n; ++i) {
        for (qsizetype j = 1; j <= m; ++j)
            current[size_t(j)] = x[i - 1] == y[j - 1] ? previous[size_t(j - 1)] + 1
                                                      : std::max(previous[size_t(j)], current[size_t(j - 1)]);
        std::swap(previous, current);
    }
    return int(std::max(n, m)) - previous[size_t(m)];
}

}  // namespace Cleaner
