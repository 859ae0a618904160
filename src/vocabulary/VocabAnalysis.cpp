#include "vocabulary/VocabAnalysis.h"

#include <unicode/uchar.h>

#include <QHash>
#include <QMap>
#include <QRegularExpression>
#include <QTimeZone>
#include <algorithm>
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
#include "core/text/Characters.h"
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

// Every token of a refresh as a small number, so that counting and windows need no string hashing.
class Dictionary {
public:
    // Appends the ids of the tokens of `text`.
    void add(const QString& text, std::vector<int>& out) {
        lowered_.push_back(lowered(text));
        const QString& lower = lowered_.back();
        forEachToken(lower, [&](qsizetype from, qsizetype to) {
            const std::u16string_view view(reinterpret_cast<const char16_t*>(lower.constData()) + from,
                                           size_t(to - from));
            const auto [it, fresh] = ids_.try_emplace(view, int(words_.size()));
            if (fresh) words_.push_back(lower.mid(from, to - from));
            out.push_back(it->second);
        });
    }
    const std::vector<QString>& words() const { return words_; }

private:
    std::deque<QString> lowered_;  // the views below point into these
    std::unordered_map<std::u16string_view, int> ids_;
    std::vector<QString> words_;
};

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

// Where one weak word was said: how often, and in which texts (each once, in text order).
struct WeakHits {
    int count = 0;
    QList<qsizetype> texts;
};

QList<WeakHits> weakHitsOf(const QList<VocabAnalysis::Text>& texts) {
    const Joined joined(texts);
    QList<WeakHits> out;
    for (const QString& word : VocabAnalysis::weakWords()) {
        const QRegularExpression pattern = caseless(QStringLiteral("\\b") + word + QStringLiteral("\\b"));
        WeakHits hits;
        for (auto it = pattern.globalMatch(joined.text); it.hasNext();) {
            const qsizetype text = joined.at(it.next().capturedStart());
            ++hits.count;
            if (hits.texts.isEmpty() || hits.texts.last() != text) hits.texts.append(text);
        }
        out.append(hits);
    }
    return out;
}

}  // namespace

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

void VocabAnalysis::refresh() {
    QStringList known;
    for (const Word& w : WordStore::shared().words()) known << w.word;
    refresh(CaptureStore::shared().captures(), ownLines(MeetingStore::shared().meetings()), known);
}

void VocabAnalysis::refresh(const QList<Capture>& captures, const QList<Text>& meetingLines,
                            const QStringList& knownWords, QDateTime now) {
    if (!now.isValid()) now = Clock::shared().now();

    // 1-2: the finished texts, oldest first, composed so that each character has one spelling.
    QList<Text> gathered, heard;
    for (const Capture& c : captures)
        if (spoken(c)) {
            gathered.append({c.at, Characters::composed(c.text)});
            heard.append({c.at, Characters::composed(c.raw)});
        }
    for (const Text& line : meetingLines) {
        gathered.append({line.at, Characters::composed(line.text)});
        heard.append(gathered.last());
    }
    std::stable_sort(gathered.begin(), gathered.end(), [](const Text& a, const Text& b) { return a.at < b.at; });

    // The fluff figures read only the words as heard: they are worked out on a thread of their own while
    // the rest is counted here.
    std::future<FluffFigures> fluffing = std::async(std::launch::async, [&heard, now] { return fluffOf(heard, now); });

    std::future<QList<WeakHits>> finding = std::async(std::launch::async, [&gathered] { return weakHitsOf(gathered); });

    // 3: totals. Every text's tokens as ids, in text order; text i holds ids[from[i], from[i + 1]).
    Dictionary dictionary;
    std::vector<int> ids;
    std::vector<qsizetype> from;
    for (const Text& t : gathered) {
        from.push_back(qsizetype(ids.size()));
        dictionary.add(t.text, ids);
    }
    from.push_back(qsizetype(ids.size()));
    const std::vector<QString>& words = dictionary.words();
    std::vector<int> scratch(words.size(), 0);
    totalWords = int(ids.size());
    differentWords = int(words.size());
    everyWord = QStringList(words.begin(), words.end());
    variety = varietyOfIds(ids.data(), qsizetype(ids.size()), scratch);

    // Whether a token may be a keyword or a new word: three letters or more and not an everyday word.
    std::vector<char> content(words.size());
    for (size_t id = 0; id < words.size(); ++id)
        content[id] = Characters::count(words[id]) >= 3 && !stop().contains(words[id]);

    // 4: keywords.
    std::vector<int> uses(words.size(), 0);
    for (const int id : ids) ++uses[size_t(id)];
    QHash<QString, int> counts;
    for (size_t id = 0; id < words.size(); ++id)
        if (content[id] && uses[id] >= 2 && !weakWords().contains(words[id])) counts.insert(words[id], uses[id]);
    keywords = ranked(counts, 2, 24);

    // 5: weak words (their matches counted meanwhile).
    const QList<WeakHits> weakHits = finding.get();
    QList<Weak> found;
    for (qsizetype w = 0; w < weakWords().size(); ++w) {
        const QString& word = weakWords()[w];
        const int count = weakHits[w].count;
        QList<const Text*> hitTexts;
        for (const qsizetype t : weakHits[w].texts) hitTexts.append(&gathered[t]);
        if (totalWords == 0 || count < 3) continue;
        const double rate = count * 1000.0 / totalWords;
        if (rate < 3.0) continue;
        QStringList examples;
        for (qsizetype i = std::max<qsizetype>(0, hitTexts.size() - 4); i < hitTexts.size(); ++i) {
            const QString& whole = hitTexts[i]->text;
            QString example = whole;
            for (const QString& piece : whole.split(QLatin1Char('.'), Qt::SkipEmptyParts))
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

    // 6: fluff, over the words as heard (worked out meanwhile).
    FluffFigures figures = fluffing.get();
    fluff = std::move(figures.fluff);
    fluffRate = figures.rate;
    fluffThisWeek = figures.thisWeek;
    fluffLastWeek = figures.lastWeek;

    // 7: capitalised names not listened for yet.
    QSet<QString> known;
    for (const QString& w : knownWords)
        for (const QString& t : tokens(w)) known.insert(t);
    QHash<QString, int> names;
    for (const Text& t : gathered) {
        const QStringView text(t.text);
        QStringView previous;
        bool first = true;
        for (const QStringView piece : text.tokenize(u' ', Qt::SkipEmptyParts)) {
            const QStringView before = previous;
            previous = piece;
            if (first) {
                first = false;
                continue;
            }
            const QStringView name = withoutPunctuation(piece);
            if (name.isEmpty() || !QChar::isUpper(firstCodePoint(name)) || Characters::count(name.toString()) < 3)
                continue;
            if (before.endsWith(u'.') || before.endsWith(u'?') || before.endsWith(u'!') || before.endsWith(u':'))
                continue;
            const QString lower = lowered(name.toString());
            if (known.contains(lower) || stop().contains(lower) || calendar().contains(lower)) continue;
            ++names[name.toString()];
        }
    }
    spotted.clear();
    for (const auto& [word, count] : ranked(names, 2, 10)) spotted.append({word, count});

    // 8: weeks. The texts are in time order, so each week's texts (and tokens) are one run; a week's
    // bounds are worked out once, not for every text.
    const QDateTime current = weekStart(now);
    std::vector<char> seen(words.size(), 0);
    std::vector<int> stamp(words.size(), -1);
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
            if (!seen[size_t(id)] && content[size_t(id)]) fresh << words[size_t(id)];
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
         "Pick the precise word: \u201creally important\u201d \u2192 \u201ccrucial\u201d."},
        {"actually", "Empty word", R"(\bactually\b)", "Keep it only when you're correcting something."},
        {"basically", "Empty word", R"(\bbasically\b)", "Cut it; say the thing directly."},
        {"literally", "Empty word", R"(\bliterally\b)", "Cut it unless it's literally literal."},
        {"obviously", "Empty word", R"(\bobviously\b)",
         "If it's obvious it needn't be said; if not, the word talks down."},
        {"honestly", "Empty word", R"(\b(honestly|to be honest)\b)", "Implies the rest wasn't. Drop it."},
        {"I think", "Hedge", R"(\bi think\b)", "State it: \u201cI think we should\u201d \u2192 \u201cWe should\u201d."},
        {"I guess", "Hedge", R"(\bi guess\b)", "Commit, or say why you're unsure."},
        {"kind of / sort of", "Hedge", R"(\b(kind|sort) of\b)",
         "Commit to the word: \u201ckind of slow\u201d \u2192 \u201cslow\u201d, or name how slow."},
        {"a bit / a little bit", "Hedge", R"(\ba (little )?bit( of)?\b)", "Say how much, or drop it."},
        {"perhaps / maybe", "Hedge", R"(\b(perhaps|maybe)\b)", "Fine when you mean it; otherwise make the call."},
        {"and stuff / whatnot", "Vague tail",
         R"(\b(and|or) (stuff|whatnot|whatever|something)( like that)?\b(?=\s*([.,!?;]|$)))",
         "Name the last item, or end the list where it is."},
    };
    return rows;
}

namespace {

enum WeekOf : char { older, lastWeek, thisWeek };

// One fluff row over the heard texts: its matches, those of this and last week, and its entry.
struct RowFigures {
    int count = 0, thisHits = 0, lastHits = 0;
    std::optional<VocabAnalysis::Fluff> entry;
};

// The rows [first, end) of the fluff table over the joined heard texts.
QList<RowFigures> rowsOf(qsizetype first, qsizetype end, const QList<VocabAnalysis::Text>& heard, const Joined& joined,
                         const std::vector<char>& week, int allWords) {
    // The sentences of a text, split when first needed: the example search walks back from the last.
    static const QRegularExpression ends(QStringLiteral("[.?!\n]"));
    std::vector<std::optional<QStringList>> sentences(size_t(heard.size()));
    auto sentencesOf = [&](qsizetype i) -> const QStringList& {
        std::optional<QStringList>& cached = sentences[size_t(i)];
        if (!cached) {
            cached.emplace();
            for (const QString& piece : heard[i].text.split(ends, Qt::SkipEmptyParts)) {
                const QString s = trimmedOf(piece, QStringLiteral(" \t"));
                if (!s.isEmpty()) *cached << s;
            }
        }
        return *cached;
    };
    QList<RowFigures> out;
    for (qsizetype r = first; r < end; ++r) {
        const VocabAnalysis::FluffRow& row = VocabAnalysis::fluffList()[r];
        RowFigures figures;
        const QRegularExpression pattern = caseless(QString::fromUtf8(row.pattern));
        if (!pattern.isValid()) {
            out.append(figures);
            continue;
        }
        for (auto it = pattern.globalMatch(joined.text); it.hasNext();) {
            const char w = week[size_t(joined.at(it.next().capturedStart()))];
            ++figures.count;
            if (w == thisWeek)
                ++figures.thisHits;
            else if (w == lastWeek)
                ++figures.lastHits;
        }
        if (figures.count > 0) {
            VocabAnalysis::Fluff entry{QString::fromUtf8(row.phrase),
                                       QString::fromUtf8(row.kind),
                                       figures.count,
                                       figures.count * 1000.0 / allWords,
                                       std::nullopt,
                                       std::nullopt,
                                       QString::fromUtf8(row.tip)};
            for (qsizetype t = heard.size() - 1; t >= 0 && !entry.said; --t) {
                const QStringList& list = sentencesOf(t);
                for (qsizetype i = list.size() - 1; i >= 0; --i) {
                    const qsizetype n = tokenCount(list[i]);
                    if (n < 5 || n > 22 || !list[i].contains(pattern)) continue;
                    entry.said = list[i];
                    QString tidy = list[i];
                    tidy.remove(pattern);
                    tidy.replace(QStringLiteral(" ,"), QStringLiteral(","));
                    tidy.replace(QStringLiteral(",,"), QStringLiteral(","));
                    while (tidy.contains(QStringLiteral("  "))) tidy.replace(QStringLiteral("  "), QStringLiteral(" "));
                    tidy = trimmedOf(tidy, QStringLiteral(" ,"));
                    if (!tidy.isEmpty()) tidy[0] = tidy[0].toUpper();
                    if (!tidy.isEmpty() && tidy != *entry.said) entry.tryIt = tidy;
                    break;
                }
            }
            figures.entry = entry;
        }
        out.append(figures);
    }
    return out;
}

}  // namespace

VocabAnalysis::FluffFigures VocabAnalysis::fluffOf(const QList<Text>& heard, const QDateTime& now) {
    FluffFigures out;
    // In UTC: comparing with a local time would convert it again for every text.
    const QDateTime thisStart = weekStart(now).toUTC();
    const QDateTime lastStart = weekStart(now).addDays(-7).toUTC();
    std::vector<char> week;
    int allWords = 0, thisWords = 0, lastWords = 0;
    for (const Text& t : heard) {
        const int n = tokenCount(t.text);
        allWords += n;
        const WeekOf w = t.at >= thisStart ? thisWeek : t.at >= lastStart ? lastWeek : older;
        week.push_back(w);
        if (w == thisWeek)
            thisWords += n;
        else if (w == lastWeek)
            lastWords += n;
    }
    if (allWords == 0) return out;

    // Half the table on a thread of its own.
    const Joined joined(heard);
    const qsizetype half = fluffList().size() / 2;
    std::future<QList<RowFigures>> second =
        std::async(std::launch::async, [&] { return rowsOf(half, fluffList().size(), heard, joined, week, allWords); });
    QList<RowFigures> rows = rowsOf(0, half, heard, joined, week, allWords);
    rows += second.get();

    int allHits = 0, thisHits = 0, lastHits = 0;
    QList<Fluff> found;
    for (const RowFigures& row : rows) {
        allHits += row.count;
        thisHits += row.thisHits;
        lastHits += row.lastHits;
        if (row.entry) found.append(*row.entry);
    }
    std::stable_sort(found.begin(), found.end(), [](const Fluff& a, const Fluff& b) { return a.count > b.count; });
    out.fluff = found;
    out.rate = allHits * 1000.0 / allWords;
    if (thisWords >= 100) out.thisWeek = thisHits * 1000.0 / thisWords;
    if (lastWords >= 100) out.lastWeek = lastHits * 1000.0 / lastWords;
    return out;
}
