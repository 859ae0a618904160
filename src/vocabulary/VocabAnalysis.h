#pragma once
// The analysis of the user's own wording, rebuilt from the stores by refresh(): what each text holds is
// worked out once and kept while the text is in the stores, so a refresh after a new capture or meeting
// reads only what changed. It notifies nobody: a view that shows it refreshes it and redraws.
#include <QDateTime>
#include <QList>
#include <QMutex>
#include <QPair>
#include <QSet>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

#include "text/StopWords.h"

struct LearnWord;
struct Capture;
struct Meeting;

class VocabAnalysis {
public:
    struct Text {
        QDateTime at;
        QString text;
    };
    struct Week {
        QDateTime start;
        int newWords = 0;
        double variety = 0;
        bool operator==(const Week&) const = default;
    };
    struct Weak {
        QString word;
        int count = 0;
        double perThousand = 0;
        QStringList examples;  // at most 4, oldest first
        bool operator==(const Weak&) const = default;
    };
    struct Spotted {
        QString word;  // as written
        int count = 0;
        bool operator==(const Spotted&) const = default;
    };
    struct Fluff {
        QString phrase;
        QString kind;
        int count = 0;
        double perThousand = 0;
        std::optional<QString> said;   // one of the user's sentences holding it
        std::optional<QString> tryIt;  // that sentence without it
        QString tip;
        bool operator==(const Fluff&) const = default;
    };
    struct FluffRow {
        const char* phrase;
        const char* kind;
        const char* pattern;
        const char* tip;
    };

    // What a refresh keeps of each text between refreshes (defined with the analysis).
    struct Memo;

    static VocabAnalysis& shared();
    VocabAnalysis();
    ~VocabAnalysis();

    // Lower-case everyday English words (articles, pronouns, auxiliaries, common verbs and the like).
    // Membership is tested with the exact lower-cased text.
    static const QSet<QString>& stop() { return StopWords::stop(); }
    static const QStringList& weakWords();
    static const QSet<QString>& calendar() { return StopWords::calendar(); }
    static const QList<FluffRow>& fluffList();

    // Lower-cased runs of letters and apostrophes, apostrophes trimmed at the ends.
    static QStringList tokens(const QString& text);
    // Share of distinct tokens (0-100), averaged over 50-token windows once there are 50.
    static double varietyOf(const QStringList& tokens);
    // Monday 00:00 in the local time zone of the ISO week holding `date`.
    static QDateTime weekStart(const QDateTime& date);
    // ISO week-numbering year, "-W", week number without leading zeros: 2026-W7.
    static QString weekKey(const QDateTime& date);
    // Whether a capture holds the user's own words: the text tools' captures hold highlighted text from
    // other programs and the model's rewrite of it. The one rule for every count of the user's words:
    // the analysis, a practised word's uses, its hits and its marks.
    static bool spoken(const Capture& capture);
    // The user's own lines of `meetings` (the microphone track's, speaker "You"), in list and transcript
    // order, each dated by its meeting's start plus the line's offset. The other side's words are not
    // the user's wording.
    static QList<Text> ownLines(const QList<Meeting>& meetings);

    // Rebuilds from the archive, the listened-for words and the user's meeting lines. Event loop only.
    void refresh();
    // The same over explicit inputs; an invalid `now` reads the clock.
    void refresh(const QList<Capture>& captures, const QList<Text>& meetingLines = {},
                 const QStringList& knownWords = {}, QDateTime now = {});

    // Whole-word uses of a practised word since it was added, in the texts of the last refresh. Safe
    // from any thread.
    int uses(const LearnWord& word) const;

    QList<Text> texts() const;

    int totalWords = 0;
    int differentWords = 0;
    double variety = 0;
    QList<QPair<QString, int>> keywords;
    QList<Weak> weak;
    QList<Fluff> fluff;
    double fluffRate = 0;
    std::optional<double> fluffThisWeek;
    std::optional<double> fluffLastWeek;
    QList<Spotted> spotted;
    QList<Week> weeks;
    QStringList newThisWeek;
    QStringList everyWord;

private:
    std::unique_ptr<Memo> memo_;
    mutable QMutex mutex_;  // guards texts_, which practising reads off the event loop's thread
    std::shared_ptr<const QList<Text>> texts_ = std::make_shared<const QList<Text>>();
};
