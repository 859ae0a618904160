#include "meetings/MeetingAsk.h"

#include <QHash>
#include <QTimeZone>
#include <algorithm>
#include <cmath>
#include <cstring>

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
// slices of `text`: every question rebuilds the words of every passage, so no character is copied alone.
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

}  // namespace

namespace MeetingAsk {

QStringList words(const QString& text) {
    QStringList out;
    for (const Piece& piece : split(text.toLower(), [](char32_t c) { return QChar::isLetterOrNumber(c); })) {
        const QString stemmed = stem(piece);
        // Only one-character pieces are too short; a stem always keeps at least four characters.
        if (piece.length < 2 || stopWords().contains(stemmed)) continue;
        out << stemmed;
    }
    return out;
}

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
    QString notes = QStringLiteral("Notes for \"") + m.title + QLatin1Char('"');
    if (!m.summary.isEmpty()) notes += QStringLiteral("\nSummary: ") + m.summary;
    if (!m.keyPoints.isEmpty()) notes += QStringLiteral("\nKey points: ") + m.keyPoints.join(QStringLiteral("; "));
    if (!m.decisions.isEmpty()) notes += QStringLiteral("\nDecisions: ") + m.decisions.join(QStringLiteral("; "));
    if (!m.actions.isEmpty()) notes += QStringLiteral("\nActions: ") + m.actions.join(QStringLiteral("; "));
    if (notes.contains(QLatin1Char('\n'))) out << Passage{m, std::nullopt, 0, notes, words(notes), 0};

    const qsizetype count = m.segments.size();
    qsizetype s = 0;
    while (s < count) {
        QStringList lines;
        int total = 0;
        qsizetype last = s;
        for (qsizetype i = s; i < count && (total < windowCharacters || lines.isEmpty()); ++i) {
            const QString text = passageLine(m, m.segments[i]);
            lines << text;
            total += Characters::count(text);
            last = i;
        }
        const QString text = lines.join(QLatin1Char('\n'));
        out << Passage{m, m.segments[s].id, m.segments[s].start, text, words(text), 0};
        if (last == count - 1) break;
        s = std::max(s + 1, last);  // windows share their last line with the next
    }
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
    QList<Passage> all;
    for (const Meeting& m : pool) all << passages(m);
    if (all.isEmpty()) return {};

    QStringList terms;
    for (const QString& w : words(question))
        if (!terms.contains(w)) terms << w;
    const double n = double(all.size());
    double totalWords = 0;
    for (const Passage& p : all) totalWords += double(p.words.size());
    double avgdl = totalWords / n;
    if (avgdl <= 1) avgdl = 1;
    QHash<QString, int> df;
    for (const QString& t : terms)
        df[t] = int(std::count_if(all.begin(), all.end(), [&](const Passage& p) { return p.words.contains(t); }));

    static const IcuRegex actionPattern(QStringLiteral(
        "(?i)\\b(action|to-?dos?|tasks?|promis|agree|owe|follow(ing)? up|waiting on|supposed to|need to do|said i "
        "would|committed)"));
    static const IcuRegex decisionPattern(
        QStringLiteral("(?i)\\b(decid|decision|agreed|settled|landed on|chose|choose)"));
    const bool asksNotes = actionPattern.first(question).has_value() || decisionPattern.first(question).has_value();

    for (Passage& p : all) {
        double score = 0;
        const double dl = double(p.words.size());
        for (const QString& t : terms) {
            const auto tf = double(p.words.count(t));
            if (tf < 1) continue;
            const double d = df.value(t);
            score += std::log((n - d + 0.5) / (d + 0.5) + 1) * tf * (k1 + 1) / (tf + k1 * ((1 - b) + b * dl / avgdl));
        }
        if (!names.isEmpty()) {
            if (namesAny(p.meeting.them.value_or(QString()).toLower(), names)) score = score * 1.5 + 0.5;
            if (namesAny(p.text.toLower(), names)) score += 0.5;
        }
        if (!p.segmentID && asksNotes) score += 2;
        const double days = double(p.meeting.start.msecsTo(now)) / 1000.0 / 86400.0;
        if (0.3 - days / 100 >= 0) score += 0.3 - days / 100;
        p.score = score;
    }

    QList<Passage> kept;
    for (const Passage& p : std::as_const(all))
        if (p.score > keepAbove) kept << p;
    std::stable_sort(kept.begin(), kept.end(), [](const Passage& x, const Passage& y) { return x.score > y.score; });

    QSet<QUuid> distinct;
    for (const Meeting& m : pool) distinct.insert(m.id);
    Ranked ranked;
    ranked.searched = int(distinct.size());
    if (std::any_of(kept.begin(), kept.end(), [](const Passage& p) { return p.score > strongAbove; })) {
        ranked.picked = kept;
        return ranked;
    }
    // A weak match: the notes of the latest meetings, then whatever windows passed.
    QList<Meeting> latest = pool;
    std::stable_sort(latest.begin(), latest.end(),
                     [](const Meeting& x, const Meeting& y) { return x.start > y.start; });
    QSet<QUuid> recent;
    for (qsizetype i = 0; i < latest.size() && i < latestMeetings; ++i) recent.insert(latest[i].id);
    for (const Passage& p : std::as_const(all))
        if (!p.segmentID && recent.contains(p.meeting.id)) ranked.picked << p;
    for (const Passage& p : std::as_const(kept))
        if (p.segmentID) ranked.picked << p;
    return ranked;
}

}  // namespace MeetingAsk
