#include "cleanup/ProofreadPass.h"

#include <QHash>
#include <algorithm>
#include <bit>
#include <vector>

#include "cleanup/CleanupRules.h"
#include "cleanup/ModelGate.h"
#include "cleanup/OutputRecords.h"
#include "text/Characters.h"
#include "text/UnicodeText.h"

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

// The length of the longest common subsequence of two word lists, 64 words of `b` at a time: each word
// of `a` updates a bit row over `b` (a set bit is a place the subsequence has not used yet), so a long
// proofread costs a few thousand word operations rather than millions of table cells.
int commonWords(const QStringList& a, const QStringList& b) {
    const size_t m = size_t(b.size());
    const size_t blocks = (m + 63) / 64;
    // Where each distinct word stands in `b`, as a bit row.
    QHash<QStringView, qsizetype> ids;
    ids.reserve(b.size());
    std::vector<quint64> places;
    for (size_t j = 0; j < m; ++j) {
        auto at = ids.find(b[qsizetype(j)]);
        if (at == ids.end()) {
            at = ids.insert(b[qsizetype(j)], qsizetype(places.size() / blocks));
            places.resize(places.size() + blocks, 0);
        }
        places[size_t(*at) * blocks + j / 64] |= quint64(1) << (j % 64);
    }
    std::vector<quint64> row(blocks, ~quint64(0));
    for (const QString& word : a) {
        const auto at = ids.constFind(word);
        if (at == ids.cend()) continue;
        const quint64* match = places.data() + size_t(*at) * blocks;
        quint64 carry = 0;
        for (size_t k = 0; k < blocks; ++k) {
            const quint64 v = row[k], u = v & match[k];
            const quint64 sum = v + u + carry;
            carry = (sum < v || (carry && sum == v)) ? 1 : 0;
            row[k] = sum | (v & ~u);
        }
    }
    int unused = 0;
    for (size_t k = 0; k < blocks; ++k) {
        const quint64 valid = k + 1 < blocks || m % 64 == 0 ? ~quint64(0) : (quint64(1) << (m % 64)) - 1;
        unused += std::popcount(row[k] & valid);
    }
    return int(m) - unused;
}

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
    return int(std::max(n, m)) - commonWords(x, y);
}

}  // namespace Cleaner
