/*
 * Counts how often a text uses each practised word and adds the uses in earlier captures. The
 * first question about a word scans all captures and keeps running totals sorted by time; later
 * ones are a binary search. hits() fills that cache without a lock, so one object must not be used
 * by two threads at once.
 */
#include "vocabulary/WordUses.h"

#include <algorithm>

#include "text/Characters.h"
#include "vocabulary/VocabAnalysis.h"

WordUses::WordUses(const QList<LearnWord>& learning, QList<Capture> captures) : captures_(std::move(captures)) {
    for (const LearnWord& w : learning)
        words_.append({w, Characters::composed(w.word), VocabStore::pattern(w.word), std::nullopt});
}

QList<WordHit> WordUses::hits(const QString& text, const QDateTime& time) {
    QList<WordHit> out;
    for (Word& w : words_) {
        const int here = VocabStore::count(w.pattern, text);
        // Skipped before earlier(), so a word no text uses never costs an archive scan.
        if (here == 0) continue;
        out.append({w.learn.word, earlier(w, time) + here, w.learn.meaning});
    }
    return out;
}

QList<WordMark> WordUses::highlighted(const QString& text, const QDateTime& time) {
    return VocabStore::marks(text, hits(text, time));
}

QList<WordMark> WordUses::highlighted(const Capture& capture, const QString& shown) {
    if (!VocabAnalysis::spoken(capture)) return {};
    return highlighted(shown, capture.at);
}

int WordUses::earlier(Word& word, const QDateTime& time) {
    if (!time.isValid()) return 0;
    if (!word.running) {
        std::vector<std::pair<qint64, int>> uses;
        for (const Capture& c : captures_) {
            // Most captures lack the word: a plain search in any letter case, cheaper than the pattern,
            // passes over them.
            if (!c.at.isValid() || c.at < word.learn.added || !VocabAnalysis::spoken(c) ||
                !Characters::composed(c.text).contains(word.spelling, Qt::CaseInsensitive))
                continue;
            if (const int n = VocabStore::count(word.pattern, c.text)) uses.emplace_back(c.at.toMSecsSinceEpoch(), n);
        }
        std::stable_sort(uses.begin(), uses.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        int sum = 0;
        // `n` refers into the list, so counts turn into running totals in place: 2, 1, 3 become 2,
        // 3, 6.
        for (auto& [at, n] : uses) n = sum += n;
        word.running = std::move(uses);
    }
    const std::vector<std::pair<qint64, int>>& running = *word.running;
    // Finds the first entry at or after `time`; the one before it holds the total. With totals 2,
    // 3, 6 at times 10, 20, 30, asking for 20 gives 2, so a capture does not count itself as
    // earlier.
    const auto before = std::lower_bound(running.begin(), running.end(), time.toMSecsSinceEpoch(),
                                         [](const auto& entry, qint64 t) { return entry.first < t; });
    return before == running.begin() ? 0 : std::prev(before)->second;
}
