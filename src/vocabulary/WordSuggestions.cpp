/*
 * Puts together the two prompts, sends them through Cleaner::run and filters the replies before
 * they go to the store the caller passes in. Both requests look at the model gate first and leave
 * the store as it was when no answer comes. The prompts already ask for single, fresh words, but a
 * model's reply need not obey, so the filters here decide what is kept.
 */
#include "vocabulary/WordSuggestions.h"

#include <QSet>
#include <algorithm>
#include <random>

#include "cleanup/ModelGate.h"
#include "core/Clock.h"
#include "model/Cleaner.h"
#include "vocabulary/VocabAnalysis.h"
#include "vocabulary/VocabStore.h"
#include "vocabulary/WordRecords.h"

namespace WordSuggestions {

namespace {

// The instructions are prompt text: word for word.
const char* const ideasInstructions =
    "You coach a speaker to use stronger, more precise words. Reply only with replacement words for ONE weak word: "
    "each one a single word (two at most), that could sit exactly where the weak word sits. Never rewrite or quote "
    "their sentences.\nExample: weak word \"really\" in \"it was really important\" -> crucial, vital, genuinely.";
const char* const weekInstructions =
    "You help an Australian professional broaden their spoken vocabulary. Suggest precise, everyday-useful words "
    "(not jargon, not rare or showy words) that would sharpen how they talk about their own topics.";

// Limits on what goes into a prompt. They are applied with mid(), so a shorter list passes whole.
constexpr int examplesAsked = 3;
constexpr int keywordsAsked = 20;
constexpr int avoidedAsked = 60;

}  // namespace

bool canRun() { return Cleaner::modelGateOpen(); }

QString ideasPrompt(const QString& word, const QStringList& examples) {
    QStringList lines;
    for (const QString& example : examples.mid(0, examplesAsked)) lines << QStringLiteral("- ") + example;
    return QStringLiteral("Weak word: \"") + word + QStringLiteral("\". How they use it:\n") +
           lines.join(QLatin1Char('\n'));
}

QStringList keptIdeas(const QStringList& alternatives, const QString& word) {
    QStringList out;
    for (const QString& raw : alternatives) {
        const QString alternative = raw.trimmed();
        // Only the alternative is lowered, so `word` must arrive in lower case: for "really" a
        // reply of "Really" is dropped.
        if (alternative.isEmpty() || alternative.toLower() == word) continue;
        // Counts words, not spaces: "far more vital" has three and goes, "truly vital" stays.
        if (alternative.split(QLatin1Char(' '), Qt::SkipEmptyParts).size() >= 3) continue;
        out << alternative;
    }
    return out;
}

void ideas(VocabStore& store, const QString& word, const QStringList& examples) {
    if (!canRun()) return;
    const std::optional<WordIdeas> answer =
        Cleaner::run<WordIdeas>(QString::fromUtf8(ideasInstructions), ideasPrompt(word, examples));
    if (!answer) return;
    store.setIdeas(word, keptIdeas(answer->alternatives, word));
}

void suggestForWeek(VocabStore& store, const QStringList& keywords, const QStringList& everyWord, bool force) {
    // Taken before the model is asked, so a slow answer is filed under the week it was asked for.
    const QString week = VocabAnalysis::weekKey(Clock::shared().now());
    if (!canRun()) return;
    if (keywords.isEmpty()) return;
    if (!force) {
        const VocabStore::Saved saved = store.data();
        // An empty list saved for this week does not count as done, so the next call asks again.
        if (saved.suggestedWeek == week && !saved.suggestions.isEmpty()) return;
    }
    QStringList avoided = everyWord;
    // The prompt has room for only some of the used words, so a shuffle gives each request a
    // different sample. The generator changes with each draw, hence one per thread.
    static thread_local std::mt19937 random{std::random_device{}()};
    std::shuffle(avoided.begin(), avoided.end(), random);
    const QString prompt = QStringLiteral("Topics and words they use most: ") +
                           keywords.mid(0, keywordsAsked).join(QStringLiteral(", ")) +
                           QStringLiteral(".\nAvoid these words they already use: ") +
                           avoided.mid(0, avoidedAsked).join(QStringLiteral(", ")) + QLatin1Char('.');
    const std::optional<TopicWords> answer = Cleaner::run<TopicWords>(QString::fromUtf8(weekInstructions), prompt);
    if (!answer) return;
    // Checks against the full list, since the prompt named only a sample of it.
    const QSet<QString> used(everyWord.begin(), everyWord.end());
    QList<TopicWord> kept;
    for (const TopicWord& t : answer->words)
        if (!used.contains(t.word.toLower()) && !t.word.contains(QLatin1Char(' '))) kept << t;
    store.setSuggestions(kept, week);
}

}  // namespace WordSuggestions
