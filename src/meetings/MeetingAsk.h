#pragma once
// Finding what a question across the stored meetings is about: every meeting cut into passages (its
// notes, and overlapping windows of its transcript), the question turned into search words, a time range
// and the people it names, and every passage scored (BM25 with a few boosts). The passages of a meeting and
// their search words are kept between questions, rebuilt only when the meeting's words change, so the
// results are those of pure functions of their arguments and the user's time zone. Callable from any thread.
#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <atomic>
#include <memory>
#include <optional>
#include <utility>

#include "meetings/Meeting.h"

namespace MeetingAsk {

struct Passage {
    // Shared by every passage of the meeting: a question can pick thousands of them.
    std::shared_ptr<const Meeting> meeting;
    std::optional<QUuid> segmentID;  // the window's first line; none for the notes passage
    double at = 0;                   // seconds into the meeting where the window begins
    double score = 0;
    // The lines of the meeting's transcript the window joins, first and last; -1 for the notes passage.
    qint32 first = -1;
    qint32 last = -1;

    // The passage's text, made from its meeting when asked for: the notes, or the window's lines each as
    // "<who>: <text>", joined by line breaks.
    QString text() const;
    // A passage of this text and no meeting (tests of what is sent).
    static Passage ofText(QString text);

    QString given;  // the text of a passage made by ofText()
};

struct Ranked {
    QList<Passage> picked;  // best first
    int searched = 0;       // meetings looked through
};

// The search words of a text: lower-cased, cut at every character that is neither a letter nor a digit,
// one suffix stemmed away, short words and stop words dropped; in text order, repeats kept.
QStringList words(const QString& text);
// The people a question names, as lower-case words: only names listed in some meeting's `them`.
QSet<QString> people(const QString& question, const QList<Meeting>& meetings);
// The time a question speaks of ("today", "last week", "on Monday", ...), as [start, end], or none.
std::optional<std::pair<QDateTime, QDateTime>> dateRange(const QString& question, const QDateTime& now);
// The notes passage (when the meeting has notes) and then the transcript windows of about 700 characters.
QList<Passage> passages(const Meeting& meeting);
// The passages to answer `question` from, best first, and how many meetings were looked through.
Ranked rank(const QString& question, const QList<Meeting>& meetings, const QDateTime& now);
// Drops the kept passages of every meeting not in `meetings` (the whole store as it is now).
void keepOnly(const QList<Meeting>& meetings);
// Makes and keeps the passages of every meeting not kept yet, a meeting at a time, so that the first
// question finds them ready. Meant for a background thread; a question meanwhile waits for one meeting
// at most. Ends early, between two meetings, once `stop` is set.
void prepare(const QList<Meeting>& meetings, const std::atomic<bool>* stop = nullptr);

// The kept passages of `meetings` (each made first when it is not kept yet) as the bytes of an index
// file, for a later run to read instead of making them.
QByteArray indexBytes(const QList<Meeting>& meetings);
// What the index of `meetings` is made from, as one number: it changes when their index would (a meeting
// added, deleted, or its words changed), and not when only its status, length or tracks change.
quint64 indexPrint(const QList<Meeting>& meetings);
// What reading an index file took: the meetings whose passages it held as they are now, the meetings it
// did not hold so (added or changed since), and its entries of meetings deleted or changed since.
struct IndexRead {
    int taken = 0;
    int missing = 0;
    int extra = 0;
};
// Keeps the passages an index file holds for each of `meetings` whose words are still those they were
// made from; the rest are made when asked for. None, and nothing kept, when the bytes are not a sound
// index of this program (damaged, cut short, of another version, or not an index at all).
std::optional<IndexRead> readIndex(const QByteArray& bytes, const QList<Meeting>& meetings);
// The bytes an index file begins with, which say how large the whole file is.
constexpr qint64 indexHeaderSize = 32;
// The size of the whole file whose first indexHeaderSize bytes are `head`; none when they are not the
// start of an index of this program.
std::optional<qint64> indexFileSize(const QByteArray& head);
// The most an index of `meetings` can take: a larger file is not theirs and is never read.
qint64 indexLimit(const QList<Meeting>& meetings);
// Announces an index file about to be read: until the token is dropped, questions and prepare() wait for
// it rather than make the passages it holds.
std::shared_ptr<void> indexComing();
// Drops every kept passage and the numbers given to words, as at a new launch; only while no question
// runs (tests and benchmarks).
void forget();

}  // namespace MeetingAsk
