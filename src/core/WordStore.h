#pragma once
// The learned words ("Your words"): for each of the user's names and terms, its right spelling and the
// wrong forms the recogniser heard for it, kept in words.json and put right in every text passed through
// applyFixes. Fixes that would change everyday words are never learned or applied.
#include <QList>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

struct Word {
    QString word;         // the right spelling, case kept
    QStringList heardAs;  // wrong forms heard for it; those taught here are trimmed and lower-case

    bool operator==(const Word&) const = default;
};

// The one changed phrase of a correction: the corrected phrase and the phrase as it was.
struct LearnedFix {
    QString word;
    QString heardAs;

    bool operator==(const LearnedFix&) const = default;
};

class WordStore {
public:
    // The app's store on words.json in the data folder, created and loaded on first use.
    static WordStore& shared();
    // A store on an explicit file (tests, benchmarks); loads it at once.
    explicit WordStore(QString path);
    ~WordStore();
    WordStore(const WordStore&) = delete;
    WordStore& operator=(const WordStore&) = delete;

    // The current list, in stored order. Safe to read from any thread.
    QList<Word> words() const;
    // Every learned word's spelling, then the words the user is practising.
    QStringList vocabulary() const;

    // The words the user is practising, as the vocabulary's store gives them: it sets the source when it
    // is made, and the app at start-up; none before. Safe from any thread.
    using PractisingWords = QStringList (*)();
    static void setPractising(PractisingWords source);
    static QStringList practising();
    // `text` with every learned fix applied, word by word in stored order. Safe from any thread.
    QString applyFixes(const QString& text) const;

    // Learns `word` (and the form it was heard as); false when refused. Saves.
    bool teach(const QString& word, const std::optional<QString>& heardAs = std::nullopt);
    // Finds the one small changed phrase between `from` and `corrected` and teaches it; none when the
    // change is not a single phrase of at most four words.
    std::optional<LearnedFix> learn(const QString& from, const QString& corrected);
    // Forgets every learned word spelled exactly `word`. Saves.
    void remove(const QString& word);

    // True when replacing `heard` by `word` would change an everyday word.
    static bool unsafeSwap(const QString& heard, const QString& word);
    // The starter list used when there is no usable words.json.
    static const QList<Word>& seed();

    // The store's file format: a pretty-printed JSON array with sorted keys.
    static QByteArray encode(const QList<Word>& words);
    // The whole list, or none when the file breaks the format anywhere.
    static std::optional<QList<Word>> decode(const QByteArray& bytes);

private:
    struct Plan;
    void load();
    void save();
    void replace(QList<Word> words);  // installs a new list and its fixes
    std::shared_ptr<const Plan> plan() const;

    QString path_;
    // False when an unreadable words.json could not be moved aside: it is never written over.
    bool writable_ = true;
    mutable QMutex mutex_;
    std::shared_ptr<const Plan> plan_;  // swapped whole, so a reader sees a list before or after a change
};
