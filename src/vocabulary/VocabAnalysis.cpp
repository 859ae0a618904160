#include "vocabulary/VocabAnalysis.h"

#include <unicode/uchar.h>

#include <QHash>
#include <QMap>
#include <QRegularExpression>
#include <QTimeZone>
#include <algorithm>
#include <climits>
#include <cmath>
#include <deque>
#include <future>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/Capture.h"
#include "core/CaptureStore.h"
#include "core/Clock.h"
#include "core/WordStore.h"
#include "text/Characters.h"
#include "meetings/Meeting.h"
#include "meetings/MeetingStore.h"
#include "vocabulary/VocabStore.h"

namespace {

QRegularExpression caseless(const QString& pattern) {
    return QRegularExpression(
        pattern, QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
}

QString trimmedOf(const QString& s, const QString& chars) {
    qsizetype from = 0, to = s.size();
    while (from < to && chars.contains(s[from])) ++from;
    while (to > from && chars.contains(s[to - 1])) --to;
    return s.mid(from, to - from);
}

// Most counted first; equal counts alphabetically, so the order is the same on every refresh.
QList<QPair<QString, int>> ranked(const QHash<QString, int>& counts, int atLeast, int keep) {
    QList<QPair<QString, int>> out;
    for (auto it = counts.begin(); it != counts.end(); ++it)
        if (it.value() >= atLeast) out.append({it.key(), it.value()});
    std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) {
        return a.second != b.second ? a.second > b.second : a.first < b.first;
    });
    if (out.size() > keep) out.resize(keep);
    return out;
}

// Whether a code point belongs to the character before it (a combining mark, a joiner).
bool extends(char32_t c) {
    const int kind = u_getIntPropertyValue(UChar32(c), UCHAR_GRAPHEME_CLUSTER_BREAK);
    return kind == U_GCB_EXTEND || kind == U_GCB_SPACING_MARK || kind == U_GCB_ZWJ;
}

// Calls `piece(from, to)` for every token of a text: runs of characters that are letters or apostrophes,
// apostrophes trimmed at both ends. A character is what the reader sees as one: a letter with its
// combining marks is a letter, however it is encoded.
template <class Piece>
void forEachToken(const QString& text, Piece piece) {
    auto flush = [&](qsizetype from, qsizetype to) {
        while (from < to && text[from] == QLatin1Char('\'')) ++from;
        while (to > from && text[to - 1] == QLatin1Char('\'')) --to;
        if (to > from) piece(from, to);
    };
    const qsizetype n = text.size();
    qsizetype start = 0;
    bool inToken = false;  // whether the character before was part of a token
    for (qsizetype i = 0; i < n;) {
        const QChar c = text[i];
        qsizetype next = i + 1;
        bool part;
        if (c.unicode() < 0x300) {
            part = c.isLetter() || c == QLatin1Char('\'');
        } else {
            char32_t cp = c.unicode();
            if (c.isHighSurrogate() && next < n && text[next].isLowSurrogate())
                cp = QChar::surrogateToUcs4(c, text[next++]);
            part = extends(cp) ? inToken : QChar::isLetter(cp);
        }
        if (!part) {
            flush(start, i);
            start = next;
        }
        inToken = part;
        i = next;
    }
    flush(start, n);
}

int tokenCount(const QString& text) {
    int n = 0;
    forEachToken(text, [&](qsizetype, qsizetype) { ++n; });
    return n;
}

// Lower-cased and composed: the tokens of the two spellings of a character are the same word.
QString lowered(const QString& text) { return Characters::composed(text.toLower()); }

char32_t firstCodePoint(QStringView text) {
    if (text.size() > 1 && text[0].isHighSurrogate() && text[1].isLowSurrogate())
        return QChar::surrogateToUcs4(text[0], text[1]);
    return text[0].unicode();
}

// `piece` without punctuation at either end, by code point.
QStringView withoutPunctuation(QStringView piece) {
    qsizetype lo = 0, hi = piece.size();
    while (lo < hi) {
        const bool pair = lo + 1 < hi && piece[lo].isHighSurrogate() && piece[lo + 1].isLowSurrogate();
        if (!QChar::isPunct(pair ? QChar::surrogateToUcs4(piece[lo], piece[lo + 1]) : piece[lo].unicode())) break;
        lo += pair ? 2 : 1;
    }
    while (hi > lo) {
        const bool pair = hi - 2 >= lo && piece[hi - 1].isLowSurrogate() && piece[hi - 2].isHighSurrogate();
        if (!QChar::isPunct(pair ? QChar::surrogateToUcs4(piece[hi - 2], piece[hi - 1]) : piece[hi - 1].unicode()))
            break;
        hi -= pair ? 2 : 1;
    }
    return piece.sliced(lo, hi - lo);
}

// The variety score of a run of token ids (see varietyOf): the 50-token windows every 10 tokens are
// slid along with a count per id rather than each counted afresh.
double varietyOfIds(const int* ids, qsizetype n, std::vector<int>& counts) {
    if (n == 0) return 0;
    int distinct = 0;
    auto add = [&](int id) {
        if (counts[size_t(id)]++ == 0) ++distinct;
    };
    auto drop = [&](int id) {
        if (--counts[size_t(id)] == 0) --distinct;
    };
    if (n < 50) {
        for (qsizetype i = 0; i < n; ++i) add(ids[i]);
        const double score = double(distinct) / double(n) * 100.0;
        for (qsizetype i = 0; i < n; ++i) drop(ids[i]);
        return score;
    }
    double sum = 0;
    int windows = 0;
    for (qsizetype i = 0; i < 50; ++i) add(ids[i]);
    for (qsizetype start = 0;; start += 10) {
        sum += double(distinct) / 50.0;
        ++windows;
        if (start + 10 + 50 > n) {
            for (qsizetype i = start; i < start + 50; ++i) drop(ids[i]);
            break;
        }
        for (qsizetype i = start; i < start + 10; ++i) drop(ids[i]);
        for (qsizetype i = start + 50; i < start + 60; ++i) add(ids[i]);
    }
    return sum / windows * 100.0;
}

// The texts joined into one, so that each pattern runs once over all of them. The separator keeps every
// text's ends as they were for the patterns here: it holds no word character, and the full stop in it
// reads as the end of a sentence.
struct Joined {
    QString text;
    std::vector<qsizetype> starts;  // where each text begins
    explicit Joined(const QList<VocabAnalysis::Text>& texts) {
        for (const VocabAnalysis::Text& t : texts) {
            if (!starts.empty()) text += QStringLiteral("\n.\n");
            starts.push_back(text.size());
            text += t.text;
        }
    }
    // The index of the text a match at `offset` lies in.
    qsizetype at(qsizetype offset) const {
        return qsizetype(std::upper_bound(starts.begin(), starts.end(), offset) - starts.begin()) - 1;
    }
};

constexpr size_t kWeakWords = 13;

// Every token an analysis has met as a small number, so that counting and windows need no string
// hashing. A word keeps its id from one refresh to the next.
class Dictionary {
public:
    // Appends the ids of the tokens of `text`.
    void add(const QString& text, std::vector<int>& out) {
        const QString lower = lowered(text);
        forEachToken(lower, [&](qsizetype from, qsizetype to) {
            const std::u16string_view view(reinterpret_cast<const char16_t*>(lower.constData()) + from,
                                           size_t(to - from));
            auto it = ids_.find(view);
            if (it == ids_.end()) {
                words_.push_back(lower.mid(from, to - from));
                const QString& word = words_.back();
                // A keyword or a new word has three characters or more and is no everyday word.
                content_.push_back(Characters::count(word) >= 3 && !VocabAnalysis::stop().contains(word));
                weak_.push_back(VocabAnalysis::weakWords().contains(word));
                const std::u16string_view key(reinterpret_cast<const char16_t*>(word.constData()), size_t(word.size()));
                it = ids_.emplace(key, int(words_.size() - 1)).first;
            }
            out.push_back(it->second);
        });
    }
    size_t size() const { return words_.size(); }
    const QString& word(int id) const { return words_[size_t(id)]; }
    bool content(int id) const { return content_[size_t(id)]; }
    bool weak(int id) const { return weak_[size_t(id)]; }

private:
    std::deque<QString> words_;  // the keys below point into these
    std::unordered_map<std::u16string_view, int> ids_;
    std::vector<char> content_, weak_;
};

}  // namespace

// What a refresh works out for one text, whatever its time: kept while the text is in the stores, so a
// refresh after a new capture reads only the new capture's text.
struct VocabAnalysis::Memo {
    struct Name {
        QString word;   // as written
        QString lower;  // compared with the listened-for words
    };
    struct Entry {
        quint32 seen = 0;  // the last refresh that met the text
        bool said = false, heard = false;
        qsizetype size = 0;  // of the text as given
        QString composed;    // the text with each character in one spelling
        // As a finished text: its tokens, the matches of each weak word, and the pieces that may be
        // spotted names (capitalised, not at a sentence start, no everyday or calendar word).
        std::vector<int> ids;
        std::array<int, kWeakWords> weak{};
        QList<Name> names;
        // As heard: its tokens, the matches of each fluff row, its sentences when an example was looked
        // for, and per row the last sentence that can be its example (-1 none, -2 not looked for yet).
        int tokens = 0;
        std::vector<int> fluff;
        std::optional<QStringList> sentences;
        std::vector<int> example;
    };
    Dictionary dictionary;
    std::unordered_map<QString, Entry> entries;
    // The entries by the text data their keys hold: a store's text shares its data with the key, so it
    // is found again without hashing the whole text. Only data a key holds is listed, so an address
    // here is never another text's.
    std::unordered_map<const QChar*, Entry*> byData;
    quint32 generation = 0;

    // The entry of `text`, marked as met by this refresh.
    Entry& at(const QString& text, int& live) {
        Entry* e;
        const auto known = byData.find(text.constData());
        if (known != byData.end() && known->second->size == text.size()) {
            e = known->second;
        } else {
            const auto [it, fresh] = entries.try_emplace(text);
            e = &it->second;
            if (fresh) {
                e->size = text.size();
                e->composed = Characters::composed(text);
                if (!text.isEmpty()) byData.emplace(it->first.constData(), e);
            }
        }
        if (e->seen != generation) {
            e->seen = generation;
            ++live;
        }
        return *e;
    }
    // Drops the texts no refresh has met lately, once they outnumber the live ones.
    void sweep(int live) {
        if (entries.size() <= size_t(live) * 2 + 256) return;
        for (auto it = entries.begin(); it != entries.end();) {
            if (it->second.seen == generation) {
                ++it;
                continue;
            }
            byData.erase(it->first.constData());
            it = entries.erase(it);
        }
    }
};

namespace {

// The pieces of a finished text that may be spotted names, before the listened-for words are known.
QList<VocabAnalysis::Memo::Name> nameCandidates(const QString& text) {
    QList<VocabAnalysis::Memo::Name> out;
    QStringView previous;
    bool first = true;
    for (const QStringView piece : QStringView(text).tokenize(u' ', Qt::SkipEmptyParts)) {
        const QStringView before = previous;
        previous = piece;
        if (first) {
            first = false;
            continue;
        }
        const QStringView name = withoutPunctuation(piece);
        if (name.isEmpty() || !QChar::isUpper(firstCodePoint(name)) || Characters::count(name.toString()) < 3) continue;
        if (before.endsWith(u'.') || before.endsWith(u'?') || before.endsWith(u'!') || before.endsWith(u':')) continue;
        const QString lower = lowered(name.toString());
        if (VocabAnalysis::stop().contains(lower) || VocabAnalysis::calendar().contains(lower)) continue;
        out.append({name.toString(), lower});
    }
    return out;
}

// The matches of each weak word in each of `texts`, one pattern run over all of them.
std::vector<std::array<int, kWeakWords>> weakCountsOf(const QList<VocabAnalysis::Text>& texts) {
    std::vector<std::array<int, kWeakWords>> out(size_t(texts.size()));
    if (texts.isEmpty()) return out;
    const Joined joined(texts);
    for (size_t w = 0; w < kWeakWords; ++w) {
        const QRegularExpression pattern =
            caseless(QStringLiteral("\\b") + VocabAnalysis::weakWords()[qsizetype(w)] + QStringLiteral("\\b"));
        for (auto it = pattern.globalMatch(joined.text); it.hasNext();)
            ++out[size_t(joined.at(it.next().capturedStart()))][w];
    }
    return out;
}

// The matches of the fluff rows [first, end) in each of the joined texts, into each text's row counts.
void fluffCountsOf(qsizetype first, qsizetype end, const Joined& joined, const std::vector<std::vector<int>*>& into) {
    for (qsizetype r = first; r < end; ++r) {
        const QRegularExpression pattern = caseless(QString::fromUtf8(VocabAnalysis::fluffList()[r].pattern));
        if (!pattern.isValid()) continue;
        for (auto it = pattern.globalMatch(joined.text); it.hasNext();)
            ++(*into[size_t(joined.at(it.next().capturedStart()))])[size_t(r)];
    }
}

}  // namespace

VocabAnalysis::VocabAnalysis() : memo_(std::make_unique<Memo>()) {}

VocabAnalysis::~VocabAnalysis() = default;

VocabAnalysis& VocabAnalysis::shared() {
    static VocabAnalysis* analysis = new VocabAnalysis();  // lives until exit
    return *analysis;
}

const QStringList& VocabAnalysis::weakWords() {
    static const QStringList words = {"very",    "stuff",   "things", "thing", "good",    "great",     "nice",
                                      "awesome", "amazing", "pretty", "super", "totally", "definitely"};
    return words;
}

bool VocabAnalysis::spoken(const Capture& capture) {
    // A mode may carry a note after its name ("groom · not typed (no text box)").
    const QStringView mode = QStringView(capture.mode).left(capture.mode.indexOf(u" · "));
    return mode != u"proofread" && mode != u"crux" && mode != u"translate";
}

QStringList VocabAnalysis::tokens(const QString& text) {
    QStringList out;
    const QString lower = lowered(text);
    forEachToken(lower, [&](qsizetype from, qsizetype to) { out << lower.mid(from, to - from); });
    return out;
}

double VocabAnalysis::varietyOf(const QStringList& tokens) {
    const qsizetype n = tokens.size();
    if (n == 0) return 0;
    auto distinct = [&](qsizetype from, qsizetype count) {
        QSet<QString> seen;
        for (qsizetype i = from; i < from + count; ++i) seen.insert(tokens[i]);
        return double(seen.size());
    };
    if (n < 50) return distinct(0, n) / double(n) * 100.0;
    double sum = 0;
    int windows = 0;
    for (qsizetype start = 0; start + 50 <= n; start += 10, ++windows) sum += distinct(start, 50) / 50.0;
    return sum / windows * 100.0;
}

QDateTime VocabAnalysis::weekStart(const QDateTime& date) {
    const QDate day = date.toLocalTime().date();
    const QDate monday = day.addDays(1 - day.dayOfWeek());
    return QDateTime(monday, QTime(0, 0), QTimeZone::systemTimeZone());
}

QString VocabAnalysis::weekKey(const QDateTime& date) {
    int year = 0;
    const int week = date.toLocalTime().date().weekNumber(&year);
    return QString::number(year) + QStringLiteral("-W") + QString::number(week);
}

QList<VocabAnalysis::Text> VocabAnalysis::ownLines(const QList<Meeting>& meetings) {
    QList<Text> out;
    for (const Meeting& m : meetings)
        for (const Segment& s : m.segments) {
            if (s.speaker != u"You") continue;
            const double offset = std::isfinite(s.start) ? s.start : 0;
            out.append({m.start.addMSecs(qint64(std::llround(offset * 1000.0))), s.text});
        }
    return out;
}

namespace {

enum WeekOf : char { older, lastWeek, thisWeek };

struct FluffFigures {
    QList<VocabAnalysis::Fluff> fluff;
    double rate = 0;
    std::optional<double> thisWeek;
    std::optional<double> lastWeek;
};

// The sentences of a heard text, and the last of them that can be the example of fluff row `r`: five to
// twenty-two words holding a match. Both are worked out once per text.
int exampleOf(VocabAnalysis::Memo::Entry& e, const QString& text, qsizetype r, const QRegularExpression& pattern) {
    int& known = e.example[size_t(r)];
    if (known != -2) return known;
    if (!e.sentences) {
        static const QRegularExpression ends(QStringLiteral("[.?!\n]"));
        e.sentences.emplace();
        for (const QString& piece : text.split(ends, Qt::SkipEmptyParts)) {
            const QString s = trimmedOf(piece, QStringLiteral(" \t"));
            if (!s.isEmpty()) *e.sentences << s;
        }
    }
    known = -1;
    const QStringList& list = *e.sentences;
    for (qsizetype i = list.size() - 1; i >= 0; --i) {
        const qsizetype n = tokenCount(list[i]);
        if (n < 5 || n > 22 || !list[i].contains(pattern)) continue;
        known = int(i);
        break;
    }
    return known;
}

// The filler and hedge figures of the words as heard, from each heard text's memo.
FluffFigures fluffOf(const QList<VocabAnalysis::Text>& heard, const std::vector<VocabAnalysis::Memo::Entry*>& entries,
                     const QDateTime& now) {
    using Fluff = VocabAnalysis::Fluff;
    using FluffRow = VocabAnalysis::FluffRow;
    FluffFigures out;
    // In UTC: comparing with a local time would convert it again for every text.
    const QDateTime thisStart = VocabAnalysis::weekStart(now).toUTC();
    const QDateTime lastStart = VocabAnalysis::weekStart(now).addDays(-7).toUTC();
    std::vector<char> week;
    int allWords = 0, thisWords = 0, lastWords = 0;
    for (qsizetype t = 0; t < heard.size(); ++t) {
        const int n = entries[size_t(t)]->tokens;
        allWords += n;
        const WeekOf w = heard[t].at >= thisStart ? thisWeek : heard[t].at >= lastStart ? lastWeek : older;
        week.push_back(w);
        if (w == thisWeek)
            thisWords += n;
        else if (w == lastWeek)
            lastWords += n;
    }
    if (allWords == 0) return out;

    int allHits = 0, thisHits = 0, lastHits = 0;
    QList<Fluff> found;
    for (qsizetype r = 0; r < VocabAnalysis::fluffList().size(); ++r) {
        const FluffRow& row = VocabAnalysis::fluffList()[r];
        int count = 0;
        for (qsizetype t = 0; t < heard.size(); ++t) {
            const int n = entries[size_t(t)]->fluff[size_t(r)];
            count += n;
            if (week[size_t(t)] == thisWeek)
                thisHits += n;
            else if (week[size_t(t)] == lastWeek)
                lastHits += n;
        }
        allHits += count;
        if (count == 0) continue;
        Fluff entry{QString::fromUtf8(row.phrase),
                    QString::fromUtf8(row.kind),
                    count,
                    count * 1000.0 / allWords,
                    std::nullopt,
                    std::nullopt,
                    QString::fromUtf8(row.tip)};
        // The walk meets the meeting lines first, then the captures from the oldest.
        const QRegularExpression pattern = caseless(QString::fromUtf8(row.pattern));
        for (qsizetype t = heard.size() - 1; t >= 0 && !entry.said; --t) {
            const int at = exampleOf(*entries[size_t(t)], heard[t].text, r, pattern);
            if (at < 0) continue;
            const QString& sentence = (*entries[size_t(t)]->sentences)[at];
            entry.said = sentence;
            QString tidy = sentence;
            tidy.remove(pattern);
            tidy.replace(QStringLiteral(" ,"), QStringLiteral(","));
            tidy.replace(QStringLiteral(",,"), QStringLiteral(","));
            while (tidy.contains(QStringLiteral("  "))) tidy.replace(QStringLiteral("  "), QStringLiteral(" "));
            tidy = trimmedOf(tidy, QStringLiteral(" ,"));
            if (!tidy.isEmpty()) tidy[0] = tidy[0].toUpper();
            if (!tidy.isEmpty() && tidy != sentence) entry.tryIt = tidy;
        }
        found.append(entry);
    }
    std::stable_sort(found.begin(), found.end(), [](const Fluff& a, const Fluff& b) { return a.count > b.count; });
    out.fluff = found;
    out.rate = allHits * 1000.0 / allWords;
    if (thisWords >= 100) out.thisWeek = thisHits * 1000.0 / thisWords;
    if (lastWords >= 100) out.lastWeek = lastHits * 1000.0 / lastWords;
    return out;
}

}  // namespace

void VocabAnalysis::refresh() {
    QStringList known;
    for (const Word& w : WordStore::shared().words()) known << w.word;
    refresh(CaptureStore::shared().captures(), ownLines(MeetingStore::shared().meetings()), known);
}

void VocabAnalysis::refresh(const QList<Capture>& captures, const QList<Text>& meetingLines,
                            const QStringList& knownWords, QDateTime now) {
    if (!now.isValid()) now = Clock::shared().now();

    // 1-2: the finished texts, oldest first, composed so that each character has one spelling. What each
    // text holds is worked out only for texts no earlier refresh has met.
    Memo& memo = *memo_;
    ++memo.generation;
    int live = 0;
    struct Item {
        qint64 at;  // for the sort: an invalid time comes first
        Text text;
        Memo::Entry* entry;
    };
    std::vector<Item> items;
    items.reserve(size_t(captures.size() + meetingLines.size()));
    QList<Text> heard;
    std::vector<Memo::Entry*> asHeard;
    auto key = [](const QDateTime& at) { return at.isValid() ? at.toMSecsSinceEpoch() : LLONG_MIN; };
    for (const Capture& c : captures)
        if (spoken(c)) {
            Memo::Entry& e = memo.at(c.text, live);
            items.push_back({key(c.at), {c.at, e.composed}, &e});
            Memo::Entry& h = memo.at(c.raw, live);
            heard.append({c.at, h.composed});
            asHeard.push_back(&h);
        }
    for (const Text& line : meetingLines) {
        Memo::Entry& e = memo.at(line.text, live);
        items.push_back({key(line.at), {line.at, e.composed}, &e});
        heard.append({line.at, e.composed});
        asHeard.push_back(&e);
    }
    std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) { return a.at < b.at; });
    QList<Text> gathered;
    gathered.reserve(qsizetype(items.size()));
    std::vector<Memo::Entry*> said;
    said.reserve(items.size());
    for (Item& item : items) {
        gathered.append(std::move(item.text));
        said.push_back(item.entry);
    }

    QList<Text> newSaid, newHeard;
    std::vector<Memo::Entry*> newSaidEntries;
    std::vector<std::vector<int>*> newFluff;
    std::vector<int*> newTokens;
    for (qsizetype i = 0; i < gathered.size(); ++i) {
        Memo::Entry& e = *said[size_t(i)];
        if (e.said) continue;
        e.said = true;
        newSaid.append(gathered[i]);
        newSaidEntries.push_back(&e);
    }
    for (qsizetype i = 0; i < heard.size(); ++i) {
        Memo::Entry& e = *asHeard[size_t(i)];
        if (e.heard) continue;
        e.heard = true;
        e.fluff.assign(size_t(fluffList().size()), 0);
        e.example.assign(size_t(fluffList().size()), -2);
        newHeard.append(heard[i]);
        newFluff.push_back(&e.fluff);
        newTokens.push_back(&e.tokens);
    }
    // The patterns run on threads of their own while the tokens are counted here: the weak words over
    // the new finished texts, the fluff table in two halves over the new heard ones.
    std::future<std::vector<std::array<int, kWeakWords>>> weakCounting =
        std::async(std::launch::async, [&newSaid] { return weakCountsOf(newSaid); });
    const Joined joinedHeard(newHeard);
    const qsizetype half = fluffList().size() / 2;
    std::future<void> fluffCounting = std::async(std::launch::async, [&] {
        for (size_t k = 0; k < newTokens.size(); ++k) *newTokens[k] = tokenCount(newHeard[qsizetype(k)].text);
        if (!newHeard.isEmpty()) fluffCountsOf(half, fluffList().size(), joinedHeard, newFluff);
    });
    if (!newHeard.isEmpty()) fluffCountsOf(0, half, joinedHeard, newFluff);
    for (size_t k = 0; k < newSaidEntries.size(); ++k) {
        Memo::Entry& e = *newSaidEntries[k];
        memo.dictionary.add(newSaid[qsizetype(k)].text, e.ids);
        e.names = nameCandidates(newSaid[qsizetype(k)].text);
    }
    const std::vector<std::array<int, kWeakWords>> weakCounts = weakCounting.get();
    for (size_t k = 0; k < newSaidEntries.size(); ++k) newSaidEntries[k]->weak = weakCounts[k];
    fluffCounting.get();

    // 3: totals. Every text's tokens as ids, in text order; text i holds ids[from[i], from[i + 1]).
    const Dictionary& dictionary = memo.dictionary;
    std::vector<int> ids;
    std::vector<qsizetype> from;
    size_t all = 0;
    for (const Memo::Entry* e : said) all += e->ids.size();
    ids.reserve(all);
    for (const Memo::Entry* e : said) {
        from.push_back(qsizetype(ids.size()));
        ids.insert(ids.end(), e->ids.begin(), e->ids.end());
    }
    from.push_back(qsizetype(ids.size()));
    std::vector<int> uses(dictionary.size(), 0);
    for (const int id : ids) ++uses[size_t(id)];
    totalWords = int(ids.size());
    differentWords = 0;
    everyWord.clear();
    for (size_t id = 0; id < uses.size(); ++id)
        if (uses[id] > 0) {
            ++differentWords;
            everyWord << dictionary.word(int(id));
        }
    std::vector<int> scratch(dictionary.size(), 0);
    variety = varietyOfIds(ids.data(), qsizetype(ids.size()), scratch);

    // 4: keywords.
    QHash<QString, int> counts;
    for (size_t id = 0; id < uses.size(); ++id)
        if (uses[id] >= 2 && dictionary.content(int(id)) && !dictionary.weak(int(id)))
            counts.insert(dictionary.word(int(id)), uses[id]);
    keywords = ranked(counts, 2, 24);

    // 5: weak words.
    QList<Weak> found;
    for (size_t w = 0; w < kWeakWords; ++w) {
        const QString& word = weakWords()[qsizetype(w)];
        int count = 0;
        for (const Memo::Entry* e : said) count += e->weak[w];
        if (totalWords == 0 || count < 3) continue;
        const double rate = count * 1000.0 / totalWords;
        if (rate < 3.0) continue;
        // The last four texts that say it, oldest first.
        QList<const Text*> hitTexts;
        for (qsizetype i = gathered.size() - 1; i >= 0 && hitTexts.size() < 4; --i)
            if (said[size_t(i)]->weak[w] > 0) hitTexts.prepend(&gathered[i]);
        QStringList examples;
        for (const Text* hit : hitTexts) {
            QString example = hit->text;
            for (const QString& piece : hit->text.split(QLatin1Char('.'), Qt::SkipEmptyParts))
                if (piece.contains(word, Qt::CaseInsensitive)) {
                    example = trimmedOf(piece, QStringLiteral(" \t"));
                    break;
                }
            examples << example;
        }
        found.append({word, count, rate, examples});
    }
    std::stable_sort(found.begin(), found.end(),
                     [](const Weak& a, const Weak& b) { return a.perThousand > b.perThousand; });
    if (found.size() > 6) found.resize(6);
    weak = found;

    // 6: fluff, over the words as heard.
    FluffFigures figures = fluffOf(heard, asHeard, now);
    fluff = std::move(figures.fluff);
    fluffRate = figures.rate;
    fluffThisWeek = figures.thisWeek;
    fluffLastWeek = figures.lastWeek;

    // 7: capitalised names not listened for yet.
    QSet<QString> known;
    for (const QString& w : knownWords)
        for (const QString& t : tokens(w)) known.insert(t);
    QHash<QString, int> names;
    for (const Memo::Entry* e : said)
        for (const Memo::Name& name : e->names)
            if (!known.contains(name.lower)) ++names[name.word];
    spotted.clear();
    for (const auto& [word, count] : ranked(names, 2, 10)) spotted.append({word, count});

    // 8: weeks. The texts are in time order, so each week's texts (and tokens) are one run; a week's
    // bounds are worked out once, not for every text.
    const QDateTime current = weekStart(now);
    std::vector<char> seen(dictionary.size(), 0);
    std::vector<int> stamp(dictionary.size(), -1);
    bool seenAny = false;
    QMap<QDateTime, Week> computed;
    newThisWeek.clear();
    qsizetype i = 0;
    int run = 0;
    while (i < gathered.size()) {
        const QDateTime start = weekStart(gathered[i].at);
        const qint64 end =
            QDateTime(start.date().addDays(7), QTime(0, 0), QTimeZone::systemTimeZone()).toMSecsSinceEpoch();
        qsizetype j = i + 1;
        while (j < gathered.size() && gathered[j].at.isValid() && gathered[j].at.toMSecsSinceEpoch() < end &&
               gathered[j].at.toMSecsSinceEpoch() >= start.toMSecsSinceEpoch())
            ++j;
        const int* weekIds = ids.data() + from[size_t(i)];
        const qsizetype n = from[size_t(j)] - from[size_t(i)];
        QStringList fresh;
        for (qsizetype k = 0; k < n; ++k) {
            const int id = weekIds[k];
            if (stamp[size_t(id)] == run) continue;
            stamp[size_t(id)] = run;
            if (!seen[size_t(id)] && dictionary.content(id)) fresh << dictionary.word(id);
        }
        if (!seenAny) fresh.clear();  // the first week with words has nothing to compare with
        Week& week = computed[start];
        week.start = start;
        week.newWords += int(fresh.size());
        week.variety = varietyOfIds(weekIds, n, scratch);
        if (start == current) {
            fresh.sort();
            newThisWeek = fresh;
        }
        for (qsizetype k = 0; k < n; ++k) seen[size_t(weekIds[k])] = 1;
        seenAny = seenAny || n > 0;
        i = j;
        ++run;
    }
    weeks.clear();
    for (int k = -7; k <= 0; ++k) {
        const QDateTime start(current.date().addDays(7 * k), QTime(0, 0), QTimeZone::systemTimeZone());
        weeks.append(computed.value(start, Week{start, 0, 0}));
    }

    memo.sweep(live);
    auto next = std::make_shared<const QList<Text>>(std::move(gathered));
    QMutexLocker lock(&mutex_);
    texts_ = std::move(next);
}

QList<VocabAnalysis::Text> VocabAnalysis::texts() const {
    QMutexLocker lock(&mutex_);
    return *texts_;
}

int VocabAnalysis::uses(const LearnWord& word) const {
    std::shared_ptr<const QList<Text>> texts;
    {
        QMutexLocker lock(&mutex_);
        texts = texts_;
    }
    const QRegularExpression whole = VocabStore::pattern(word.word);
    int n = 0;
    for (const Text& t : *texts)
        if (t.at >= word.added) n += VocabStore::count(whole, t.text);
    return n;
}

const QList<VocabAnalysis::FluffRow>& VocabAnalysis::fluffList() {
    static const QList<FluffRow> rows = {
        {"um / uh", "Filler", R"(\b(um+|uh+|er+|erm|ah+|hmm+)\b)",
         "Pause instead. A beat of silence sounds sure; a filler sounds unsure."},
        {"like", "Filler", R"(\blike,|,\s*like\b)",
         "Drop it. If you're giving an example, say \u201cfor example\u201d."},
        {"you know", "Filler", R"(\byou know\b(?! (what|how|why|who|when|where|that|if|the|it|him|her|them|me|us)))",
         "Cut it. Your listener does know; say the point."},
        {"I mean", "Filler", R"(\bi mean\b)", "Cut it and start with the point itself."},
        {"so yeah", "Filler", R"(\bso,? yeah\b)", "End on your last real point instead."},
        {"just", "Empty word", R"(\bjust\b)", "Usually adds nothing. Remove it and the sentence gets firmer."},
        {"really", "Empty word", R"(\breally\b)",
         "Pick the precise word: \u201creally important\u201d \u2192 "
         "\u201ccrucial\u201d."},
        {"actually", "Empty word", R"(\bactually\b)", "Keep it only when you're correcting something."},
        {"basically", "Empty word", R"(\bbasically\b)", "Cut it; say the thing directly."},
        {"literally", "Empty word", R"(\bliterally\b)", "Cut it unless it's literally literal."},
        {"obviously", "Empty word", R"(\bobviously\b)",
         "If it's obvious it needn't be said; if not, the word talks down."},
        {"honestly", "Empty word", R"(\b(honestly|to be honest)\b)", "Implies the rest wasn't. Drop it."},
        {"I think", "Hedge", R"(\bi think\b)", "State it: \u201cI think we should\u201d \u2192 \u201cWe should\u201d."},
        {"I guess", "Hedge", R"(\bi guess\b)", "Commit, or say why you're unsure."},
        {"kind of / sort of", "Hedge", R"(\b(kind|sort) of\b)",
         "Commit to the word: \u201ckind of slow\u201d \u2192 \u201cslow\u201d, "
         "or name how slow."},
        {"a bit / a little bit", "Hedge", R"(\ba (little )?bit( of)?\b)", "Say how much, or drop it."},
        {"perhaps / maybe", "Hedge", R"(\b(perhaps|maybe)\b)", "Fine when you mean it; otherwise make the call."},
        {"and stuff / whatnot", "Vague tail",
         R"(\b(and|or) (stuff|whatnot|whatever|something)( like that)?\b(?=\s*([.,!?;]|$)))",
         "Name the last item, or end the list where it is."},
    };
    return rows;
}
