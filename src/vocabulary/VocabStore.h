#pragma once
// The words the user chose to practise, kept in vocabulary.json with the model's ideas cached for them.
// A word is being practised until its third use in the user's own words after it was chosen.
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QObject>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <optional>

struct Capture;

struct LearnWord {
    QString word;  // trimmed; unique within the list, ignoring letter case
    QString meaning;
    QString example;
    QDateTime added;
    bool operator==(const LearnWord&) const = default;
};

struct TopicWord {
    QString word;
    QString meaning;
    QString example;
    bool operator==(const TopicWord&) const = default;
};

struct WordHit {
    QString word;
    int nth = 0;  // uses counted so far, those in the text looked at included
    QString meaning;
    bool operator==(const WordHit&) const = default;
};

// A practised word marked in a text: the UTF-16 range it covers and the use count that picks its colour.
struct WordMark {
    qsizetype from = 0;
    qsizetype length = 0;
    int nth = 0;
    bool operator==(const WordMark&) const = default;
};

class VocabStore : public QObject {
    Q_OBJECT
public:
    // Uses before a practised word counts as the user's own.
    static constexpr int kOwnAfter = 3;

    struct Saved {
        QList<LearnWord> learning;
        QMap<QString, QStringList> ideas;  // stronger words, keyed by the weak word
        QList<TopicWord> suggestions;
        QString suggestedWeek;
        bool operator==(const Saved&) const = default;
    };

    static VocabStore& shared();
    // The next shared() loads the data folder as it is found then; the store before stays alive for whoever
    // holds it (tests give each case a home of their own).
    static void resetForTests();
    // A store on an explicit file (tests). Loads it at once.
    explicit VocabStore(QString path);

    Saved data() const;

    // Adds a word to practise; blank words and words already listed (any letter case) change nothing.
    // Callable from any thread.
    void learn(const QString& word, const QString& meaning, const QString& example);
    // Removes the words spelled exactly so. Callable from any thread.
    void forget(const QString& word);
    // The model's stronger words for a weak word, replacing earlier ones. Callable from any thread.
    void setIdeas(const QString& weak, const QStringList& stronger);
    // The week's suggested words and the week they were made for. Callable from any thread.
    void setSuggestions(const QList<TopicWord>& words, const QString& week);

    // Words with fewer than three uses, in list order. Safe off the event loop's thread.
    QStringList practising() const;

    // The practised words `text` uses, each with its use count: earlier uses are those in the captures
    // of the user's own words (VocabAnalysis::spoken) dated from the word's adding up to (not including)
    // `time`.
    QList<WordHit> hits(const QString& text, const QDateTime& time, const QList<Capture>& captures) const;
    QList<WordHit> hits(const QString& text, const QDateTime& time) const;  // over the shared archive

    // `text`'s marks for the practised words hits() finds in it, as an archive row shows them.
    QList<WordMark> highlighted(const QString& text, const QDateTime& time, const QList<Capture>& captures) const;
    QList<WordMark> highlighted(const QString& text, const QDateTime& time) const;  // over the shared archive
    // The marks of `hits` in `text`, in text order and never overlapping: every occurrence of each hit's
    // word in any letter case, inside longer words too, a later hit's mark taking over where two meet.
    static QList<WordMark> marks(const QString& text, const QList<WordHit>& hits);
    // The mark colour of a use count as sRGB parts from 0 to 1: lime for the first use, sky for the
    // second, gold after.
    static std::array<float, 3> markColour(int nth);

    static QString ordinal(int n);

    // The whole-word pattern of a practised word, in any letter case; invalid when it cannot be built.
    static QRegularExpression pattern(const QString& word);
    // Matches of `pattern` in `text`; none for an invalid pattern.
    static int count(const QRegularExpression& pattern, const QString& text);
    // Matches of `word` as a whole word, in any letter case, in `text`.
    static int count(const QString& word, const QString& text);

    static QByteArray encode(const Saved& saved);
    static std::optional<Saved> decode(const QByteArray& bytes);

signals:
    void changed();

private:
    // Applies `edit` on the event loop's thread (posted there from others), then saves.
    void change(std::function<void(Saved&)> edit);
    void load();
    void save();

    QString path_;
    mutable QMutex mutex_;  // guards data_ for readers off the event loop's thread
    Saved data_;
    bool writable_ = true;      // false when an unreadable file could not be moved aside
    bool saveFailing_ = false;  // the last save did not reach the disk (logged once)
};
