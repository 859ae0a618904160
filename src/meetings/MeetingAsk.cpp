#include "meetings/MeetingAsk.h"

#include <QHash>
#include <QTimeZone>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

#include "core/text/Characters.h"
#include "core/text/IcuRegex.h"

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

struct KeptPassage {
    std::optional<QUuid> segmentID;
    double at = 0;
    QString text;
    int length = 0;  // search words in it, repeats counted
};

// One word's count in one passage.
struct Posting {
    quint32 word = 0;
    quint32 passage = 0;
    quint32 count = 0;
};

// A meeting's passages with their words, and what they were made from, to know when to make them anew.
struct Kept {
    QString title;
    QString summary;
    QStringList keyPoints, decisions, actions;
    QList<Segment> segments;
    std::optional<QString> them;
    QList<KeptPassage> passages;
    std::vector<Posting> index;  // by word, then passage
    std::vector<Posting> runs;   // by run of letters, then passage; each pair once

    bool madeFrom(const Meeting& m) const {
        // Unchanged lists share their data with the meeting, so these compare at once.
        return segments == m.segments && title == m.title && summary == m.summary && them == m.them &&
               keyPoints == m.keyPoints && decisions == m.decisions && actions == m.actions;
    }
    static std::span<const Posting> of(const std::vector<Posting>& list, quint32 word) {
        const auto [from, to] = std::equal_range(list.begin(), list.end(), Posting{word, 0, 0},
                                                 [](const Posting& x, const Posting& y) { return x.word < y.word; });
        return {from, to};
    }
    std::span<const Posting> postings(quint32 word) const { return of(index, word); }
    std::span<const Posting> withRun(quint32 run) const { return of(runs, run); }
};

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
    auto kept = std::make_shared<Kept>();
    kept->title = m.title;
    kept->summary = m.summary;
    kept->keyPoints = m.keyPoints;
    kept->decisions = m.decisions;
    kept->actions = m.actions;
    kept->segments = m.segments;
    kept->them = m.them;
    QHash<quint32, quint32> counts;
    std::vector<quint32> runs;
    const auto add = [&](std::optional<QUuid> segment, double at, const QString& text, int length) {
        const auto number = quint32(kept->passages.size());
        for (auto it = counts.cbegin(); it != counts.cend(); ++it)
            kept->index.push_back(Posting{it.key(), number, it.value()});
        std::sort(runs.begin(), runs.end());
        runs.erase(std::unique(runs.begin(), runs.end()), runs.end());
        for (const quint32 r : runs) kept->runs.push_back(Posting{r, number, 1});
        kept->passages << KeptPassage{segment, at, text, length};
        counts.clear();
        runs.clear();
    };
    const auto take = [&](const ReadText& r) {
        for (const quint32 w : r.words) ++counts[w];
        runs.insert(runs.end(), r.runs.begin(), r.runs.end());
        return int(r.words.size());
    };

    QString notes = QStringLiteral("Notes for \"") + m.title + QLatin1Char('"');
    if (!m.summary.isEmpty()) notes += QStringLiteral("\nSummary: ") + m.summary;
    if (!m.keyPoints.isEmpty()) notes += QStringLiteral("\nKey points: ") + m.keyPoints.join(QStringLiteral("; "));
    if (!m.decisions.isEmpty()) notes += QStringLiteral("\nDecisions: ") + m.decisions.join(QStringLiteral("; "));
    if (!m.actions.isEmpty()) notes += QStringLiteral("\nActions: ") + m.actions.join(QStringLiteral("; "));
    if (notes.contains(QLatin1Char('\n'))) {
        const int length = take(read(notes, intern, internRun));
        add(std::nullopt, 0, notes, length);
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
        QStringList texts;
        int total = 0;
        int length = 0;
        qsizetype last = s;
        for (qsizetype i = s; i < count && (total < windowCharacters || texts.isEmpty()); ++i) {
            const QString& text = line(i);
            texts << text;
            total += Characters::count(text);
            length += take(read_[size_t(i)]);
            last = i;
        }
        add(m.segments[s].id, m.segments[s].start, texts.join(QLatin1Char('\n')), length);
        // A line read for this window and the next is not needed after them.
        for (qsizetype i = s; i < last; ++i) read_[size_t(i)] = {};
        if (last == count - 1) break;
        s = std::max(s + 1, last);  // windows share their last line with the next
    }
    const auto byWord = [](const Posting& x, const Posting& y) {
        return x.word != y.word ? x.word < y.word : x.passage < y.passage;
    };
    std::sort(kept->index.begin(), kept->index.end(), byWord);
    std::sort(kept->runs.begin(), kept->runs.end(), byWord);
    return kept;
}

// The passages alone, numbering no words.
std::shared_ptr<const Kept> build(const Meeting& m) {
    const auto none = [](const QString&) { return quint32(0); };
    return make(m, none, none);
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

}  // namespace

namespace MeetingAsk {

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
    for (const KeptPassage& p : kept->passages) out << Passage{meeting, p.segmentID, p.at, p.text, 0};
    return out;
}

Ranked rank(const QString& question, const QList<Meeting>& meetings, const QDateTime& now) {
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
                for (const Posting& posting : k.withRun(run)) named[posting.passage] = true;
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
        return Passage{meeting, p.segmentID, p.at, p.text, scores[size_t(at)]};
    };
    const auto isNotes = [&](qsizetype at) { return !keptAt(at).segmentID; };
    // Each copied text counts one more user of a block of its own, far from the last one: the blocks
    // are asked for a few passages ahead, so that their reads overlap instead of waiting in turn.
    const auto pick = [&](const std::vector<qsizetype>& list, Ranked& into) {
        constexpr size_t ahead = 8;
        for (size_t k = 0; k < list.size(); ++k) {
            // The count sits just before the characters.
            if (k + ahead < list.size())
                __builtin_prefetch(
                    reinterpret_cast<const void*>(quintptr(keptAt(list[k + ahead]).text.constData()) - 16), 1);
            into.picked << passage(list[k]);
        }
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

void prepare(const QList<Meeting>& meetings) {
    for (const Meeting& m : meetings) {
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

}  // namespace MeetingAsk
