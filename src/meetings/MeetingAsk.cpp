#include "meetings/MeetingAsk.h"

#include <QHash>
#include <QTimeZone>
#include <algorithm>
#include <array>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

#include "text/Characters.h"
#include "text/IcuRegex.h"

namespace {

constexpr int windowCharacters = 700;
constexpr double k1 = 1.2;
constexpr double b = 0.75;
constexpr double keepAbove = 0.35;
constexpr double strongAbove = 0.8;
constexpr int latestMeetings = 6;

const QSet<QString>& stopWords() {
    static const QSet<QString> words = [] {
        QSet<QString> set;
        for (const char* w :
             {"a",        "an",     "the",       "and",      "or",    "but",   "of",     "to",       "in",
              "on",       "at",     "for",       "with",     "about", "from",  "by",     "as",       "is",
              "are",      "was",    "were",      "be",       "been",  "it",    "its",    "this",     "that",
              "these",    "those",  "there",     "what",     "whats", "who",   "whom",   "which",    "when",
              "where",    "why",    "how",       "did",      "do",    "does",  "done",   "i",        "me",
              "my",       "we",     "us",        "our",      "you",   "your",  "they",   "them",     "their",
              "he",       "she",    "his",       "her",      "say",   "said",  "says",   "tell",     "told",
              "talk",     "talked", "meeting",   "meetings", "call",  "calls", "any",    "anything", "all",
              "some",     "have",   "has",       "had",      "can",   "could", "would",  "should",   "will",
              "just",     "so",     "if",        "not",      "no",    "yes",   "get",    "got",      "go",
              "going",    "ok",     "okay",      "yeah",     "um",    "uh",    "like",   "know",     "think",
              "mean",     "today",  "yesterday", "week",     "month", "last",  "monday", "tuesday",  "wednesday",
              "thursday", "friday", "saturday",  "sunday"})
            set.insert(QString::fromLatin1(w));
        // The test is on stemmed words, and "anything" stems to "anyth" before it: without its stem here
        // that stop word could never match.
        set.insert(QStringLiteral("anyth"));
        return set;
    }();
    return words;
}

bool isMark(char32_t c) {
    const auto category = QChar::category(c);
    return category == QChar::Mark_NonSpacing || category == QChar::Mark_SpacingCombining ||
           category == QChar::Mark_Enclosing;
}

// A word piece and its length in characters (a combining mark belongs to the character before it).
struct Piece {
    QString text;
    int length = 0;
};

// The text cut at every character for which `inWord` does not hold; empty pieces dropped. Pieces are
// slices of `text`, so no character is copied alone.
template <class Keep>
QList<Piece> split(const QString& text, Keep inWord) {
    QList<Piece> pieces;
    qsizetype start = -1;
    int length = 0;
    bool lastKept = false;
    const qsizetype n = text.size();
    const QChar* units = text.constData();
    const auto cut = [&](qsizetype end) {
        if (start >= 0 && length > 0) pieces << Piece{text.mid(start, end - start), length};
        start = -1;
        length = 0;
    };
    for (qsizetype i = 0; i < n;) {
        char32_t c = units[i].unicode();
        qsizetype width = 1;
        if (QChar::isHighSurrogate(c) && i + 1 < n && units[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(units[i], units[i + 1]);
            width = 2;
        }
        if (c >= 0x80 && isMark(c)) {
            // Part of the character before it: kept or cut with it.
            if (!lastKept) cut(i);
        } else if ((lastKept = inWord(c))) {
            if (start < 0) start = i;
            ++length;
        } else {
            cut(i);
        }
        i += width;
    }
    cut(n);
    return pieces;
}

QString stem(const Piece& piece) {
    static const char* const suffixes[] = {"ing", "ed", "es", "s"};
    for (const char* suffix : suffixes) {
        const auto n = int(std::strlen(suffix));
        if (piece.length > n + 3 && piece.text.endsWith(QLatin1String(suffix))) return piece.text.chopped(n);
    }
    return piece.text;
}

QDateTime startOfDay(const QDate& day) { return day.startOfDay(QTimeZone::systemTimeZone()); }

bool namesAny(const QString& lowered, const QSet<QString>& names) {
    return std::any_of(names.begin(), names.end(), [&](const QString& n) { return lowered.contains(n); });
}

QString passageLine(const Meeting& m, const Segment& s) { return m.who(s.speaker) + QStringLiteral(": ") + s.text; }

QStringList wordsOfLowered(const QString& lowered) {
    QStringList out;
    for (const Piece& piece : split(lowered, [](char32_t c) { return QChar::isLetterOrNumber(c); })) {
        const QString stemmed = stem(piece);
        // Only one-character pieces are too short; a stem always keeps at least four characters.
        if (piece.length < 2 || stopWords().contains(stemmed)) continue;
        out << stemmed;
    }
    return out;
}

// Search words are kept as numbers: one number per distinct word for the whole program.
constexpr quint32 absentWord = std::numeric_limits<quint32>::max();
std::mutex cacheMutex;  // guards the dictionaries and the kept passages

using Numbers = QHash<QString, quint32>;

quint32 numberIn(Numbers& numbers, const QString& text) {
    auto it = numbers.find(text);
    if (it == numbers.end()) it = numbers.insert(text, quint32(numbers.size()));
    return it.value();
}

Numbers& dictionary() {
    static Numbers ids;
    return ids;
}

quint32 idOf(const QString& word) { return numberIn(dictionary(), word); }

// The runs of letters in the passages, numbered the same way: a name a question mentions is inside a
// passage's text exactly when it is inside one of the passage's runs, so a question naming someone looks
// through the distinct runs rather than through every passage's text.
Numbers& runDictionary() {
    static Numbers ids;
    return ids;
}

quint32 runOf(const QString& run) { return numberIn(runDictionary(), run); }

bool isLetter(char32_t c) { return QChar::isLetter(c); }

// No text is kept: a question picking thousands of passages needs only their numbers, and a year of
// transcripts joined into windows would take about twice the meetings' own memory.
struct KeptPassage {
    std::optional<QUuid> segmentID;
    double at = 0;
    int length = 0;  // search words in it, repeats counted
    // The transcript lines it joins, first and last; -1 for the notes passage.
    qint32 first = -1;
    qint32 last = -1;
};

// One word's count in one passage.
struct Posting {
    quint32 word = 0;
    quint32 passage = 0;
    quint32 count = 0;
};

// One run of letters in one passage.
struct RunPosting {
    quint32 run = 0;
    quint32 passage = 0;
};

bool byWord(const Posting& x, const Posting& y) { return x.word != y.word ? x.word < y.word : x.passage < y.passage; }
bool byRun(const RunPosting& x, const RunPosting& y) { return x.run != y.run ? x.run < y.run : x.passage < y.passage; }

// A meeting's passages with their words, and what they were made from, to know when to make them anew.
struct Kept {
    QString title;
    QString summary;
    QStringList keyPoints, decisions, actions;
    QList<Segment> segments;
    std::optional<QString> them;
    QList<KeptPassage> passages;
    std::vector<Posting> index;    // by word, then passage
    std::vector<RunPosting> runs;  // by run of letters, then passage; each pair once

    // No passages yet, made from what `m` holds now.
    static Kept blank(const Meeting& m) {
        Kept k;
        k.title = m.title;
        k.summary = m.summary;
        k.keyPoints = m.keyPoints;
        k.decisions = m.decisions;
        k.actions = m.actions;
        k.segments = m.segments;
        k.them = m.them;
        return k;
    }
    bool madeFrom(const Meeting& m) const {
        // Unchanged lists share their data with the meeting, so these compare at once.
        return segments == m.segments && title == m.title && summary == m.summary && them == m.them &&
               keyPoints == m.keyPoints && decisions == m.decisions && actions == m.actions;
    }
    std::span<const Posting> postings(quint32 word) const {
        const auto [from, to] = std::equal_range(index.begin(), index.end(), Posting{word, 0, 0},
                                                 [](const Posting& x, const Posting& y) { return x.word < y.word; });
        return {from, to};
    }
    std::span<const RunPosting> withRun(quint32 run) const {
        const auto [from, to] =
            std::equal_range(runs.begin(), runs.end(), RunPosting{run, 0},
                             [](const RunPosting& x, const RunPosting& y) { return x.run < y.run; });
        return {from, to};
    }
};

// The notes passage's text; without notes it holds no line break and makes no passage.
QString notesText(const Meeting& m) {
    QString notes = QStringLiteral("Notes for \"") + m.title + QLatin1Char('"');
    if (!m.summary.isEmpty()) notes += QStringLiteral("\nSummary: ") + m.summary;
    if (!m.keyPoints.isEmpty()) notes += QStringLiteral("\nKey points: ") + m.keyPoints.join(QStringLiteral("; "));
    if (!m.decisions.isEmpty()) notes += QStringLiteral("\nDecisions: ") + m.decisions.join(QStringLiteral("; "));
    if (!m.actions.isEmpty()) notes += QStringLiteral("\nActions: ") + m.actions.join(QStringLiteral("; "));
    return notes;
}

// One line or the notes, read once: its search words and its runs of letters, numbered.
struct ReadText {
    std::vector<quint32> words;
    std::vector<quint32> runs;  // distinct
};

template <class Intern, class InternRun>
ReadText read(const QString& text, Intern intern, InternRun internRun) {
    ReadText out;
    const QString lowered = text.toLower();
    for (const QString& w : wordsOfLowered(lowered)) out.words.push_back(intern(w));
    for (const Piece& p : split(lowered, isLetter)) out.runs.push_back(internRun(p.text));
    std::sort(out.runs.begin(), out.runs.end());
    out.runs.erase(std::unique(out.runs.begin(), out.runs.end()), out.runs.end());
    return out;
}

// The notes passage (when there are notes) and the transcript windows; the caller holds `cacheMutex`
// when `intern` and `internRun` add to the dictionaries. Each line is read once, though windows share lines.
template <class Intern, class InternRun>
std::shared_ptr<Kept> make(const Meeting& m, Intern intern, InternRun internRun) {
    auto kept = std::make_shared<Kept>(Kept::blank(m));
    QHash<quint32, quint32> counts;
    std::vector<quint32> runs;
    const auto add = [&](std::optional<QUuid> segment, double at, int length, qint32 from, qint32 to) {
        const auto number = quint32(kept->passages.size());
        for (auto it = counts.cbegin(); it != counts.cend(); ++it)
            kept->index.push_back(Posting{it.key(), number, it.value()});
        std::sort(runs.begin(), runs.end());
        runs.erase(std::unique(runs.begin(), runs.end()), runs.end());
        for (const quint32 r : runs) kept->runs.push_back(RunPosting{r, number});
        kept->passages << KeptPassage{segment, at, length, from, to};
        counts.clear();
        runs.clear();
    };
    const auto take = [&](const ReadText& r) {
        for (const quint32 w : r.words) ++counts[w];
        runs.insert(runs.end(), r.runs.begin(), r.runs.end());
        return int(r.words.size());
    };

    const QString notes = notesText(m);
    if (notes.contains(QLatin1Char('\n'))) {
        const int length = take(read(notes, intern, internRun));
        add(std::nullopt, 0, length, -1, -1);
    }

    // A line's words never run into the next: the window's line breaks split words as any mark does.
    const qsizetype count = m.segments.size();
    const auto n = static_cast<size_t>(count);
    std::vector<QString> lines(n);
    std::vector<ReadText> read_(n);
    std::vector<bool> done(n, false);
    const auto line = [&](qsizetype i) -> const QString& {
        if (!done[size_t(i)]) {
            lines[size_t(i)] = passageLine(m, m.segments[i]);
            read_[size_t(i)] = read(lines[size_t(i)], intern, internRun);
            done[size_t(i)] = true;
        }
        return lines[size_t(i)];
    };
    qsizetype s = 0;
    while (s < count) {
        int total = 0;
        int length = 0;
        qsizetype last = s;
        for (qsizetype i = s; i < count && (total < windowCharacters || i == s); ++i) {
            total += Characters::count(line(i));
            length += take(read_[size_t(i)]);
            last = i;
        }
        add(m.segments[s].id, m.segments[s].start, length, qint32(s), qint32(last));
        // A line read for this window and the next is not needed after them.
        for (qsizetype i = s; i < last; ++i) read_[size_t(i)] = {};
        if (last == count - 1) break;
        s = std::max(s + 1, last);  // windows share their last line with the next
    }
    std::sort(kept->index.begin(), kept->index.end(), byWord);
    std::sort(kept->runs.begin(), kept->runs.end(), byRun);
    return kept;
}

// The passages alone, numbering no words.
std::shared_ptr<const Kept> build(const Meeting& m) {
    const auto none = [](const QString&) { return quint32(0); };
    return make(m, none, none);
}

// Index files about to be read: questions wait for them rather than making what they hold.
std::mutex comingMutex;
std::condition_variable comingDone;
int coming = 0;

void waitForComingIndex() {
    std::unique_lock lock(comingMutex);
    comingDone.wait(lock, [] { return coming == 0; });
}

// Past this many meetings kept, a question starts the keeping afresh (a store that was never pruned).
constexpr qsizetype mostKept = 5000;

QHash<QUuid, std::shared_ptr<const Kept>>& cache() {
    static QHash<QUuid, std::shared_ptr<const Kept>> kept;
    return kept;
}

// The kept passages of `m`, made anew when its words changed; the caller holds `cacheMutex`.
std::shared_ptr<const Kept> cached(const Meeting& m) {
    auto it = cache().find(m.id);
    if (it != cache().end() && it.value()->madeFrom(m)) return it.value();
    if (cache().size() >= mostKept) cache().clear();
    std::shared_ptr<const Kept> kept = make(m, idOf, runOf);
    cache().insert(m.id, kept);
    return kept;
}

// The index file: a header, then its body. All numbers are in this machine's byte order; a file from a
// machine of the other order fails its magic and is made again.
constexpr char indexMagic[8] = {'P', 'L', 'Q', 'I', 'N', 'D', 'X', '\n'};
// Raised whenever what a meeting's passages are made of changes (the windows, the words, the stems).
constexpr quint32 indexVersion = 1;

struct IndexHeader {
    char magic[8];
    quint32 version;
    quint32 qtVersion;  // the letter and case tables the words were cut with
    quint64 size;       // of the body
    quint64 checksum;   // of the body
};

// One passage as the file holds it: the lines it joins (-1 for the notes) and its count of words.
struct StoredPassage {
    qint32 first;
    qint32 last;
    quint32 length;
};

// A hash of bytes, chained through `seed`, the same in every run (Qt's seeded hashes differ from process
// to process): 16 bytes a step, each folded in by a 64 by 64 bit multiplication. Made to notice change,
// not to stand up to someone crafting a file.
quint64 fold(quint64 a, quint64 b) {
    const unsigned __int128 product = static_cast<unsigned __int128>(a) * b;
    return quint64(product) ^ quint64(product >> 64);
}

quint64 hashBytes(const void* data, size_t size, quint64 seed) {
    constexpr quint64 k0 = 0xa0761d6478bd642fULL, k1 = 0xe7037ed1a0b428dbULL, k2 = 0x8ebc6af09c88c6e3ULL;
    const auto* at = static_cast<const unsigned char*>(data);
    quint64 h = fold(seed ^ k0, quint64(size) ^ k1);
    for (; size >= 16; at += 16, size -= 16) {
        quint64 a, b;
        std::memcpy(&a, at, 8);
        std::memcpy(&b, at + 8, 8);
        h = fold(a ^ k1 ^ h, b ^ k2);
    }
    unsigned char tail[16] = {};
    if (size > 0) std::memcpy(tail, at, size);
    quint64 a, b;
    std::memcpy(&a, tail, 8);
    std::memcpy(&b, tail + 8, 8);
    return fold(fold(a ^ k1 ^ h, b ^ k2) ^ k0, quint64(size) ^ k2);
}

// Everything the passages of a meeting are made from, hashed: a file's passages are taken only for a
// meeting whose fingerprint is the one they were made with.
quint64 fingerprint(const Meeting& m) {
    quint64 h = 0x243f6a8885a308d3ULL;
    const auto bytes = [&](const void* data, size_t size) { h = hashBytes(data, size, h); };
    const auto number = [&](qint64 n) { bytes(&n, sizeof n); };
    const auto text = [&](const QString& t) {
        number(t.size());
        bytes(t.constData(), size_t(t.size()) * sizeof(QChar));
    };
    const auto list = [&](const QStringList& l) {
        number(l.size());
        for (const QString& t : l) text(t);
    };
    text(m.title);
    text(m.summary);
    list(m.keyPoints);
    list(m.decisions);
    list(m.actions);
    number(m.them.has_value());
    if (m.them) text(*m.them);
    number(m.segments.size());
    for (const Segment& s : m.segments) {
        const QByteArray id = s.id.toRfc4122();
        bytes(id.constData(), size_t(id.size()));
        bytes(&s.start, sizeof s.start);
        text(s.speaker);
        text(s.text);
    }
    return h;
}

bool usable(const Meeting& m) { return !m.segments.isEmpty() || !m.summary.isEmpty(); }

class IndexWriter {
public:
    template <class T>
    void put(const T& value) {
        bytes_.append(reinterpret_cast<const char*>(&value), sizeof value);
    }
    template <class T>
    void list(const std::vector<T>& values) {
        put(quint32(values.size()));
        bytes_.append(reinterpret_cast<const char*>(values.data()), qsizetype(values.size() * sizeof(T)));
    }
    void text(const QString& t) {
        put(quint32(t.size()));
        bytes_.append(reinterpret_cast<const char*>(t.constData()), t.size() * qsizetype(sizeof(QChar)));
    }
    QByteArray finish() const {
        IndexHeader header{};
        std::memcpy(header.magic, indexMagic, sizeof indexMagic);
        header.version = indexVersion;
        header.qtVersion = QT_VERSION;
        header.size = quint64(bytes_.size());
        header.checksum = hashBytes(bytes_.constData(), size_t(bytes_.size()), 0);
        QByteArray out(reinterpret_cast<const char*>(&header), sizeof header);
        return out + bytes_;
    }

private:
    QByteArray bytes_;
};

// Reads what IndexWriter wrote; any read past the end, or a count larger than what is left, fails it
// for good, so a damaged file can neither crash the reader nor make it allocate without bound.
class IndexReader {
public:
    IndexReader(const char* from, const char* to) : at_(from), end_(to) {}
    bool ok() const { return ok_; }
    bool atEnd() const { return at_ == end_; }
    template <class T>
    T get() {
        T value{};
        if (!ok_ || size_t(end_ - at_) < sizeof value) {
            ok_ = false;
            return value;
        }
        std::memcpy(&value, at_, sizeof value);
        at_ += sizeof value;
        return value;
    }
    template <class T>
    std::vector<T> list() {
        const auto n = size_t(get<quint32>());
        if (!ok_ || size_t(end_ - at_) / sizeof(T) < n) {
            ok_ = false;
            return {};
        }
        std::vector<T> values(n);
        std::memcpy(values.data(), at_, n * sizeof(T));
        at_ += n * sizeof(T);
        return values;
    }
    QString text() {
        const auto n = size_t(get<quint32>());
        if (!ok_ || size_t(end_ - at_) / sizeof(QChar) < n) {
            ok_ = false;
            return {};
        }
        QString t(reinterpret_cast<const QChar*>(at_), qsizetype(n));
        at_ += n * sizeof(QChar);
        return t;
    }

private:
    const char* at_;
    const char* end_;
    bool ok_ = true;
};

// A meeting's entry in the file.
struct StoredMeeting {
    QUuid id;
    quint64 print = 0;
    std::vector<StoredPassage> passages;
    std::vector<Posting> index;
    std::vector<RunPosting> runs;
};

// Postings sorted by their first number, then by passage, each pair once, all inside their counts.
template <class P, class Key>
bool sound(const std::vector<P>& list, Key key, quint32 keys, quint32 passages) {
    for (size_t i = 0; i < list.size(); ++i) {
        if (key(list[i]) >= keys || list[i].passage >= passages) return false;
        if (i > 0 && !(key(list[i - 1]) < key(list[i]) ||
                       (key(list[i - 1]) == key(list[i]) && list[i - 1].passage < list[i].passage)))
            return false;
    }
    return true;
}

// The passages of `m` from a sound entry of the file; none when the entry does not fit the meeting (a
// file that lies about what it was made from).
std::shared_ptr<Kept> restore(const Meeting& m, const StoredMeeting& stored) {
    auto kept = std::make_shared<Kept>(Kept::blank(m));
    const qsizetype count = m.segments.size();
    const bool hasNotes = notesText(m).contains(QLatin1Char('\n'));
    kept->passages.reserve(qsizetype(stored.passages.size()));
    for (const StoredPassage& p : stored.passages) {
        if (p.first == -1 && p.last == -1) {
            if (!kept->passages.isEmpty() || !hasNotes) return nullptr;  // the notes come first
            kept->passages << KeptPassage{std::nullopt, 0, int(p.length), -1, -1};
            continue;
        }
        if (p.first < 0 || p.first > p.last || p.last >= count) return nullptr;
        const Segment& s = m.segments[p.first];
        kept->passages << KeptPassage{s.id, s.start, int(p.length), p.first, p.last};
    }
    return kept;
}

// Numbers of the file turned into this run's: `map[i]` is the number of the file's word `i`. When the
// map keeps their order (as in a fresh run, where the file's words are numbered first), the postings
// stay sorted.
bool keepsOrder(const std::vector<quint32>& map) {
    for (size_t i = 1; i < map.size(); ++i)
        if (map[i - 1] >= map[i]) return false;
    return true;
}

}  // namespace

namespace MeetingAsk {

QString Passage::text() const {
    if (!given.isNull() || !meeting) return given;
    const Meeting& m = *meeting;
    if (first < 0) return notesText(m);
    if (last >= m.segments.size()) return {};
    QString text = passageLine(m, m.segments[first]);
    for (qsizetype i = first + 1; i <= last; ++i) text += QLatin1Char('\n') + passageLine(m, m.segments[i]);
    return text;
}

Passage Passage::ofText(QString text) {
    Passage p;
    p.given = std::move(text);
    return p;
}

QStringList words(const QString& text) { return wordsOfLowered(text.toLower()); }

QSet<QString> people(const QString& question, const QList<Meeting>& meetings) {
    const auto letters = [](char32_t c) { return QChar::isLetter(c); };
    QSet<QString> asked;
    for (const Piece& p : split(question.toLower(), letters)) asked.insert(p.text);
    QSet<QString> found;
    for (const Meeting& m : meetings) {
        for (const Piece& p : split(m.them.value_or(QString()).toLower(), letters))
            if (p.length >= 3 && p.text != QLatin1String("and") && asked.contains(p.text)) found.insert(p.text);
    }
    return found;
}

std::optional<std::pair<QDateTime, QDateTime>> dateRange(const QString& question, const QDateTime& now) {
    const QString q = question.toLower();
    const QDateTime local = now.toLocalTime();
    const QDate today = local.date();
    const QDateTime todayStart = startOfDay(today);
    const QDateTime soon = now.addSecs(1);
    const QDateTime weekStart = startOfDay(today.addDays(1 - today.dayOfWeek()));  // Monday
    const QDateTime monthStart = startOfDay(QDate(today.year(), today.month(), 1));
    const auto has = [&](const char* phrase) { return q.contains(QLatin1String(phrase)); };
    if (has("today") || has("this morning") || has("this afternoon")) return std::pair{todayStart, soon};
    if (has("yesterday")) return std::pair{startOfDay(today.addDays(-1)), todayStart};
    if (has("last week") || has("previous week")) return std::pair{startOfDay(weekStart.date().addDays(-7)), weekStart};
    if (has("this week")) return std::pair{weekStart, soon};
    if (has("last month")) return std::pair{startOfDay(monthStart.date().addMonths(-1)), monthStart};
    if (has("this month")) return std::pair{monthStart, soon};
    static const std::pair<const char*, int> weekdays[] = {{"sunday", 1},    {"monday", 2},   {"tuesday", 3},
                                                           {"wednesday", 4}, {"thursday", 5}, {"friday", 6},
                                                           {"saturday", 7}};
    for (const auto& [name, number] : weekdays) {
        const IcuRegex pattern(QStringLiteral("\\b") + QLatin1String(name) + QStringLiteral("\\b"));
        if (!pattern.first(q)) continue;
        for (int back = 0; back < 7; ++back) {
            const QDate day = today.addDays(-back);
            if (day.dayOfWeek() % 7 + 1 != number) continue;  // Qt counts Monday 1 … Sunday 7
            return std::pair{startOfDay(day), startOfDay(day.addDays(1))};
        }
    }
    return std::nullopt;
}

QList<Passage> passages(const Meeting& m) {
    QList<Passage> out;
    const std::shared_ptr<const Kept> kept = build(m);
    const auto meeting = std::make_shared<const Meeting>(m);
    for (const KeptPassage& p : kept->passages) out << Passage{meeting, p.segmentID, p.at, 0, p.first, p.last, {}};
    return out;
}

Ranked rank(const QString& question, const QList<Meeting>& meetings, const QDateTime& now) {
    waitForComingIndex();
    QList<Meeting> usable;
    for (const Meeting& m : meetings)
        if (!m.segments.isEmpty() || !m.summary.isEmpty()) usable << m;
    QList<Meeting> pool = usable;
    if (const auto range = dateRange(question, now)) {
        QList<Meeting> within;
        for (const Meeting& m : usable)
            if (m.start >= range->first && m.start <= range->second) within << m;
        if (!within.isEmpty()) pool = within;
    }
    const QSet<QString> names = people(question, pool);
    QStringList terms;
    for (const QString& w : words(question))
        if (!terms.contains(w)) terms << w;

    std::vector<std::shared_ptr<const Kept>> kept;
    std::vector<quint32> termIds;
    std::vector<quint32> nameRuns;  // the runs of letters that hold a name the question mentions
    {
        const std::lock_guard lock(cacheMutex);
        kept.reserve(size_t(pool.size()));
        for (const Meeting& m : pool) kept.push_back(cached(m));
        for (const QString& t : terms) termIds.push_back(dictionary().value(t, absentWord));
        if (!names.isEmpty())
            for (auto it = runDictionary().cbegin(); it != runDictionary().cend(); ++it)
                if (namesAny(it.key(), names)) nameRuns.push_back(it.value());
    }

    // Passages are numbered in meeting order, each meeting's from `first[i]` on.
    std::vector<qsizetype> first(kept.size() + 1, 0);
    double totalWords = 0;
    for (size_t i = 0; i < kept.size(); ++i) {
        first[i + 1] = first[i] + kept[i]->passages.size();
        for (const KeptPassage& p : kept[i]->passages) totalWords += double(p.length);
    }
    const qsizetype count = first.back();
    if (count == 0) return {};
    const double n = double(count);
    double avgdl = totalWords / n;
    if (avgdl <= 1) avgdl = 1;
    std::vector<double> df(termIds.size(), 0);
    for (size_t t = 0; t < termIds.size(); ++t)
        for (const auto& k : kept) df[t] += double(k->postings(termIds[t]).size());
    std::vector<double> idfs(termIds.size(), 0);
    for (size_t t = 0; t < termIds.size(); ++t) idfs[t] = std::log((n - df[t] + 0.5) / (df[t] + 0.5) + 1);

    static const IcuRegex actionPattern(QStringLiteral(
        "(?i)\\b(action|to-?dos?|tasks?|promis|agree|owe|follow(ing)? up|waiting on|supposed to|need to do|said i "
        "would|committed)"));
    static const IcuRegex decisionPattern(
        QStringLiteral("(?i)\\b(decid|decision|agreed|settled|landed on|chose|choose)"));
    const bool asksNotes = actionPattern.first(question).has_value() || decisionPattern.first(question).has_value();

    std::vector<double> scores(size_t(count), 0.0);
    for (size_t i = 0; i < kept.size(); ++i) {
        const Kept& k = *kept[i];
        double* score = scores.data() + first[i];
        // Terms in question order, so every passage sums its parts in the same order as it always has.
        for (size_t t = 0; t < termIds.size(); ++t) {
            const double idf = idfs[t];
            for (const Posting& posting : k.postings(termIds[t])) {
                const auto tf = double(posting.count);
                const double dl = double(k.passages[posting.passage].length);
                score[posting.passage] += idf * tf * (k1 + 1) / (tf + k1 * ((1 - b) + b * dl / avgdl));
            }
        }
        const Meeting& m = pool[qsizetype(i)];
        const bool theirNames = !names.isEmpty() && namesAny(m.them.value_or(QString()).toLower(), names);
        const double days = double(m.start.msecsTo(now)) / 1000.0 / 86400.0;
        std::vector<bool> named;
        if (!names.isEmpty()) {
            named.assign(size_t(k.passages.size()), false);
            for (const quint32 run : nameRuns)
                for (const RunPosting& posting : k.withRun(run)) named[posting.passage] = true;
        }
        for (qsizetype j = 0; j < k.passages.size(); ++j) {
            const KeptPassage& p = k.passages[j];
            if (!names.isEmpty()) {
                if (theirNames) score[j] = score[j] * 1.5 + 0.5;
                if (named[size_t(j)]) score[j] += 0.5;
            }
            if (!p.segmentID && asksNotes) score[j] += 2;
            if (0.3 - days / 100 >= 0) score[j] += 0.3 - days / 100;
        }
    }

    // Passage number `at` as the caller sees it: the meeting it came from, its place and its score.
    std::vector<qsizetype> owner(static_cast<size_t>(count));
    for (size_t i = 0; i < kept.size(); ++i)
        std::fill(owner.begin() + first[i], owner.begin() + first[i + 1], qsizetype(i));
    std::vector<std::shared_ptr<const Meeting>> meetingOf(kept.size());
    const auto keptAt = [&](qsizetype at) -> const KeptPassage& {
        const qsizetype i = owner[size_t(at)];
        return kept[size_t(i)]->passages[at - first[size_t(i)]];
    };
    const auto passage = [&](qsizetype at) {
        const qsizetype i = owner[size_t(at)];
        const KeptPassage& p = keptAt(at);
        std::shared_ptr<const Meeting>& meeting = meetingOf[size_t(i)];
        if (!meeting) meeting = std::make_shared<const Meeting>(pool[i]);
        return Passage{meeting, p.segmentID, p.at, scores[size_t(at)], p.first, p.last, {}};
    };
    const auto isNotes = [&](qsizetype at) { return !keptAt(at).segmentID; };
    const auto pick = [&](const std::vector<qsizetype>& list, Ranked& into) {
        for (const qsizetype at : list) into.picked << passage(at);
    };

    std::vector<qsizetype> passed;
    for (qsizetype at = 0; at < count; ++at)
        if (scores[size_t(at)] > keepAbove) passed.push_back(at);
    std::stable_sort(passed.begin(), passed.end(),
                     [&](qsizetype x, qsizetype y) { return scores[size_t(x)] > scores[size_t(y)]; });

    QSet<QUuid> distinct;
    for (const Meeting& m : pool) distinct.insert(m.id);
    Ranked ranked;
    ranked.searched = int(distinct.size());
    ranked.picked.reserve(qsizetype(passed.size()));
    if (std::any_of(passed.begin(), passed.end(), [&](qsizetype at) { return scores[size_t(at)] > strongAbove; })) {
        pick(passed, ranked);
        return ranked;
    }
    // A weak match: the notes of the latest meetings, then whatever windows passed.
    QList<Meeting> latest = pool;
    std::stable_sort(latest.begin(), latest.end(),
                     [](const Meeting& x, const Meeting& y) { return x.start > y.start; });
    QSet<QUuid> recent;
    for (qsizetype i = 0; i < latest.size() && i < latestMeetings; ++i) recent.insert(latest[i].id);
    for (qsizetype at = 0; at < count; ++at)
        if (isNotes(at) && recent.contains(pool[owner[size_t(at)]].id)) ranked.picked << passage(at);
    std::vector<qsizetype> windows;
    for (qsizetype at : passed)
        if (!isNotes(at)) windows.push_back(at);
    pick(windows, ranked);
    return ranked;
}

void prepare(const QList<Meeting>& meetings, const std::atomic<bool>* stop) {
    waitForComingIndex();
    for (const Meeting& m : meetings) {
        if (stop && *stop) return;
        if (m.segments.isEmpty() && m.summary.isEmpty()) continue;  // never searched
        const std::lock_guard lock(cacheMutex);
        cached(m);
    }
}

void keepOnly(const QList<Meeting>& meetings) {
    QSet<QUuid> ids;
    for (const Meeting& m : meetings) ids.insert(m.id);
    const std::lock_guard lock(cacheMutex);
    for (auto it = cache().begin(); it != cache().end();)
        it = ids.contains(it.key()) ? std::next(it) : cache().erase(it);
}

QByteArray indexBytes(const QList<Meeting>& meetings) {
    std::vector<const Meeting*> saved;
    QSet<QUuid> seen;
    for (const Meeting& m : meetings)
        if (usable(m) && !seen.contains(m.id)) {
            seen.insert(m.id);
            saved.push_back(&m);
        }
    std::vector<std::shared_ptr<const Kept>> kept;
    kept.reserve(saved.size());
    std::vector<QString> wordAt, runAt;  // by this run's number
    {
        const std::lock_guard lock(cacheMutex);
        for (const Meeting* m : saved) kept.push_back(cached(*m));
        wordAt.resize(size_t(dictionary().size()));
        for (auto it = dictionary().cbegin(); it != dictionary().cend(); ++it) wordAt[it.value()] = it.key();
        runAt.resize(size_t(runDictionary().size()));
        for (auto it = runDictionary().cbegin(); it != runDictionary().cend(); ++it) runAt[it.value()] = it.key();
    }
    // Only the words in use go to the file, renumbered in the order of this run's numbers, so the
    // postings stay sorted.
    const auto renumber = [&](std::vector<QString>& names, auto each) {
        std::vector<quint32> map(names.size(), absentWord);
        for (const auto& k : kept) each(*k, [&](quint32 n) { map[n] = 0; });
        QStringList used;
        for (size_t n = 0; n < map.size(); ++n)
            if (map[n] == 0) {
                map[n] = quint32(used.size());
                used << names[n];
            }
        return std::pair{map, used};
    };
    const auto [wordMap, words] = renumber(wordAt, [](const Kept& k, auto mark) {
        for (const Posting& p : k.index) mark(p.word);
    });
    const auto [runMap, runs] = renumber(runAt, [](const Kept& k, auto mark) {
        for (const RunPosting& p : k.runs) mark(p.run);
    });

    IndexWriter out;
    out.put(quint32(words.size()));
    for (const QString& w : words) out.text(w);
    out.put(quint32(runs.size()));
    for (const QString& r : runs) out.text(r);
    out.put(quint32(saved.size()));
    for (size_t i = 0; i < saved.size(); ++i) {
        const Kept& k = *kept[i];
        const QByteArray id = saved[i]->id.toRfc4122();
        out.put(*reinterpret_cast<const char(*)[16]>(id.constData()));
        out.put(fingerprint(*saved[i]));
        std::vector<StoredPassage> passages;
        passages.reserve(size_t(k.passages.size()));
        for (const KeptPassage& p : k.passages) passages.push_back({p.first, p.last, quint32(p.length)});
        out.list(passages);
        std::vector<Posting> index(k.index);
        for (Posting& p : index) p.word = wordMap[p.word];
        out.list(index);
        std::vector<RunPosting> stored;
        stored.reserve(k.runs.size());
        for (const RunPosting& p : k.runs) stored.push_back({runMap[p.run], p.passage});
        out.list(stored);
    }
    return out.finish();
}

quint64 indexPrint(const QList<Meeting>& meetings) {
    quint64 h = indexVersion;
    QSet<QUuid> seen;
    for (const Meeting& m : meetings) {
        if (!usable(m) || seen.contains(m.id)) continue;
        seen.insert(m.id);
        const QByteArray id = m.id.toRfc4122();
        const quint64 print = fingerprint(m);
        h = hashBytes(&print, sizeof print, hashBytes(id.constData(), size_t(id.size()), h));
    }
    return h;
}

static_assert(sizeof(IndexHeader) == indexHeaderSize);

std::optional<qint64> indexFileSize(const QByteArray& head) {
    IndexHeader header{};
    if (head.size() < qsizetype(sizeof header)) return std::nullopt;
    std::memcpy(&header, head.constData(), sizeof header);
    if (std::memcmp(header.magic, indexMagic, sizeof indexMagic) != 0 || header.version != indexVersion ||
        header.qtVersion != QT_VERSION || header.size > quint64(std::numeric_limits<qint64>::max() / 2))
        return std::nullopt;
    return qint64(sizeof header) + qint64(header.size);
}

qint64 indexLimit(const QList<Meeting>& meetings) {
    // Each character of a meeting's words yields at most a few postings of a few numbers in each of
    // the passages that hold it, and a word's text once; each line and meeting a few numbers more.
    constexpr qint64 perCharacter = 128, perLine = 256, perMeeting = 4096;
    qint64 limit = 1 << 16;
    const auto text = [&](const QString& t) { limit += perCharacter * t.size(); };
    for (const Meeting& m : meetings) {
        limit += perMeeting;
        text(m.title);
        text(m.summary);
        for (const QStringList* list : {&m.keyPoints, &m.decisions, &m.actions})
            for (const QString& t : *list) {
                text(t);
                limit += perLine;
            }
        if (m.them) text(*m.them);
        for (const Segment& s : m.segments) {
            text(s.text);
            text(s.speaker);
            limit += perLine;
        }
    }
    return limit;
}

std::optional<IndexRead> readIndex(const QByteArray& bytes, const QList<Meeting>& meetings) {
    IndexHeader header{};
    if (size_t(bytes.size()) < sizeof header) return std::nullopt;
    const QByteArrayView head = QByteArrayView(bytes).first(qsizetype(sizeof header));
    std::memcpy(&header, head.data(), sizeof header);
    const char* body = bytes.constData() + sizeof header;
    if (std::memcmp(header.magic, indexMagic, sizeof indexMagic) != 0 || header.version != indexVersion ||
        header.qtVersion != QT_VERSION || header.size != quint64(bytes.size()) - sizeof header ||
        header.checksum != hashBytes(body, size_t(header.size), 0))
        return std::nullopt;

    IndexReader in(body, body + header.size);
    QStringList words, runs;
    for (quint32 n = in.get<quint32>(); in.ok() && n > 0; --n) words << in.text();
    for (quint32 n = in.get<quint32>(); in.ok() && n > 0; --n) runs << in.text();
    std::vector<StoredMeeting> stored;
    for (quint32 n = in.get<quint32>(); in.ok() && n > 0; --n) {
        StoredMeeting s;
        const auto id = in.get<std::array<char, 16>>();
        s.id = QUuid::fromRfc4122(QByteArrayView(id.data(), qsizetype(id.size())));
        s.print = in.get<quint64>();
        s.passages = in.list<StoredPassage>();
        s.index = in.list<Posting>();
        s.runs = in.list<RunPosting>();
        const auto passages = quint32(s.passages.size());
        if (!sound(
                s.index, [](const Posting& p) { return p.word; }, quint32(words.size()), passages) ||
            !sound(
                s.runs, [](const RunPosting& p) { return p.run; }, quint32(runs.size()), passages) ||
            std::any_of(s.index.begin(), s.index.end(), [](const Posting& p) { return p.count == 0; }))
            return std::nullopt;
        stored.push_back(std::move(s));
    }
    if (!in.ok() || !in.atEnd()) return std::nullopt;

    // The meetings as they are now, and which entries of the file still fit them.
    QHash<QUuid, const Meeting*> byId;
    for (const Meeting& m : meetings)
        if (usable(m) && !byId.contains(m.id)) byId.insert(m.id, &m);
    struct Taken {
        const Meeting* meeting;
        StoredMeeting* from;
        std::shared_ptr<Kept> kept;
    };
    std::vector<Taken> taken;
    QSet<QUuid> ids;
    for (StoredMeeting& s : stored) {
        if (ids.contains(s.id)) return std::nullopt;  // never written twice
        ids.insert(s.id);
        const Meeting* m = byId.value(s.id);
        if (!m || fingerprint(*m) != s.print) continue;
        std::shared_ptr<Kept> kept = restore(*m, s);
        if (!kept) return std::nullopt;
        taken.push_back({m, &s, std::move(kept)});
    }

    std::vector<quint32> wordMap, runMap;
    {
        const std::lock_guard lock(cacheMutex);
        for (const QString& w : std::as_const(words)) wordMap.push_back(idOf(w));
        for (const QString& r : std::as_const(runs)) runMap.push_back(runOf(r));
    }
    const bool sorted = keepsOrder(wordMap) && keepsOrder(runMap);
    for (const Taken& t : taken) {
        StoredMeeting& s = *t.from;
        Kept& k = *t.kept;
        k.index = std::move(s.index);
        for (Posting& p : k.index) p.word = wordMap[p.word];
        k.runs = std::move(s.runs);
        for (RunPosting& p : k.runs) p.run = runMap[p.run];
        if (!sorted) {
            std::sort(k.index.begin(), k.index.end(), byWord);
            std::sort(k.runs.begin(), k.runs.end(), byRun);
        }
    }

    IndexRead read;
    read.extra = int(stored.size() - taken.size());
    {
        const std::lock_guard lock(cacheMutex);
        for (Taken& t : taken) {
            const auto it = cache().constFind(t.meeting->id);
            if (it != cache().cend() && it.value()->madeFrom(*t.meeting)) continue;  // a question made it meanwhile
            if (cache().size() >= mostKept) cache().clear();
            cache().insert(t.meeting->id, std::move(t.kept));
        }
    }
    read.taken = int(taken.size());
    read.missing = int(byId.size()) - read.taken;
    return read;
}

std::shared_ptr<void> indexComing() {
    {
        const std::lock_guard lock(comingMutex);
        ++coming;
    }
    return std::shared_ptr<void>(nullptr, [](void*) {
        {
            const std::lock_guard lock(comingMutex);
            --coming;
        }
        comingDone.notify_all();
    });
}

void forget() {
    const std::lock_guard lock(cacheMutex);
    cache().clear();
    dictionary().clear();
    runDictionary().clear();
}

}  // namespace MeetingAsk
