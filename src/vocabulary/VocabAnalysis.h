#pragma once
// The analysis of the user's own wording, rebuilt whole from the stores by refresh(). It notifies
// nobody: a view that shows it refreshes it and redraws.
#include <QDateTime>
#include <QList>
#include <QMutex>
#include <QSet>
#include <QString>
#include <QStringList>
#include <memory>

struct LearnWord;
struct Capture;

class VocabAnalysis {
public:
    struct Text {
        QDateTime at;
        QString text;
    };

    static VocabAnalysis& shared();
    VocabAnalysis() = default;

    // Lower-case everyday English words (articles, pronouns, auxiliaries, common verbs and the like).
    // Membership is tested with the exact lower-cased text.
    static const QSet<QString>& stop();
    // The lower-case names of the weekdays and months.
    static const QSet<QString>& calendar();

    // Lower-cased runs of letters and apostrophes, apostrophes trimmed at the ends.
    static QStringList tokens(const QString& text);
    // Monday 00:00 in the local time zone of the ISO week holding `date`.
    static QDateTime weekStart(const QDateTime& date);
    // ISO week-numbering year, "-W", week number without leading zeros: 2026-W7.
    static QString weekKey(const QDateTime& date);

    // Rebuilds from `captures` (finished texts). Event loop thread only.
    void refresh(const QList<Capture>& captures);

    // Whole-word uses of a practised word since it was added, in the texts of the last refresh. Safe
    // from any thread.
    int uses(const LearnWord& word) const;

    QList<Text> texts() const;

private:
    mutable QMutex mutex_;  // guards texts_, which practising reads off the event loop's thread
    std::shared_ptr<const QList<Text>> texts_ = std::make_shared<const QList<Text>>();
};
