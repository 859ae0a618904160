#include "vocabulary/VocabAnalysis.h"

#include <QHash>
#include <QMap>
#include <QRegularExpression>
#include <QTimeZone>
#include <algorithm>

#include "core/Capture.h"
#include "core/CaptureStore.h"
#include "core/Clock.h"
#include "core/WordStore.h"
#include "vocabulary/VocabStore.h"

namespace {

QRegularExpression caseless(const QString& pattern) {
    return QRegularExpression(
        pattern, QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
}

int matches(const QRegularExpression& pattern, const QString& text) {
    int n = 0;
    for (auto it = pattern.globalMatch(text); it.hasNext(); it.next()) ++n;
    return n;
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
    return capture.mode != u"proofread" && capture.mode != u"crux" && capture.mode != u"translate";
}

QStringList VocabAnalysis::tokens(const QString& text) {
    QStringList out;
    const QString lower = text.toLower();
    auto flush = [&](qsizetype from, qsizetype to) {
        while (from < to && lower[from] == QLatin1Char('\'')) ++from;
        while (to > from && lower[to - 1] == QLatin1Char('\'')) --to;
        if (to > from) out << lower.mid(from, to - from);
    };
    qsizetype start = 0;
    for (qsizetype i = 0; i < lower.size(); ++i) {
        const QChar c = lower[i];
        if (c.isLetter() || c == QLatin1Char('\'')) continue;
        if (c.isHighSurrogate() && i + 1 < lower.size() && QChar::isLetter(QChar::surrogateToUcs4(c, lower[i + 1]))) {
            ++i;
            continue;
        }
        flush(start, i);
        start = i + 1;
    }
    flush(start, lower.size());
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

void VocabAnalysis::refresh() {
    QStringList known;
    for (const Word& w : WordStore::shared().words()) known << w.word;
    // Meeting transcripts are not stored yet, so the user's meeting lines are none for now.
    refresh(CaptureStore::shared().captures(), {}, known);
}

void VocabAnalysis::refresh(const QList<Capture>& captures, const QList<Text>& meetingLines,
                            const QStringList& knownWords, QDateTime now) {
    if (!now.isValid()) now = Clock::shared().now();

    // 1-2: the finished texts, oldest first.
    QList<Text> gathered, heard;
    for (const Capture& c : captures)
        if (spoken(c)) {
            gathered.append({c.at, c.text});
            heard.append({c.at, c.raw});
        }
    gathered += meetingLines;
    heard += meetingLines;
    std::stable_sort(gathered.begin(), gathered.end(), [](const Text& a, const Text& b) { return a.at < b.at; });

    // 3: totals.
    QList<QStringList> tokenised;
    QStringList all;
    for (const Text& t : gathered) {
        tokenised.append(tokens(t.text));
        all += tokenised.last();
    }
    const QSet<QString> distinct(all.begin(), all.end());
    totalWords = int(all.size());
    differentWords = int(distinct.size());
    everyWord = QStringList(distinct.begin(), distinct.end());
    variety = varietyOf(all);

    // 4: keywords.
    QHash<QString, int> counts;
    for (const QString& t : all)
        if (t.size() >= 3 && !stop().contains(t) && !weakWords().contains(t)) ++counts[t];
    keywords = ranked(counts, 2, 24);

    // 5: weak words.
    QList<Weak> found;
    for (const QString& word : weakWords()) {
        const QRegularExpression pattern = caseless(QStringLiteral("\\b") + word + QStringLiteral("\\b"));
        QList<const Text*> hitTexts;
        int count = 0;
        for (const Text& t : gathered) {
            const int n = matches(pattern, t.text);
            count += n;
            if (n > 0) hitTexts.append(&t);
        }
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

    // 6: fluff, over the words as heard.
    refreshFluff(heard, now);

    // 7: capitalised names not listened for yet.
    QSet<QString> known;
    for (const QString& w : knownWords)
        for (const QString& t : tokens(w)) known.insert(t);
    QHash<QString, int> names;
    for (const Text& t : gathered) {
        const QStringList pieces = t.text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        for (qsizetype i = 1; i < pieces.size(); ++i) {
            QString piece = pieces[i];
            qsizetype from = 0, to = piece.size();
            while (from < to && piece[from].isPunct()) ++from;
            while (to > from && piece[to - 1].isPunct()) --to;
            piece = piece.mid(from, to - from);
            if (piece.isEmpty() || !piece[0].isUpper() || piece.size() < 3) continue;
            const QString& previous = pieces[i - 1];
            if (previous.endsWith('.') || previous.endsWith('?') || previous.endsWith('!') || previous.endsWith(':'))
                continue;
            const QString lower = piece.toLower();
            if (known.contains(lower) || stop().contains(lower) || calendar().contains(lower)) continue;
            ++names[piece];
        }
    }
    spotted.clear();
    for (const auto& [word, count] : ranked(names, 2, 10)) spotted.append({word, count});

    // 8: weeks.
    QMap<QDateTime, QStringList> byWeek;
    for (qsizetype i = 0; i < gathered.size(); ++i) byWeek[weekStart(gathered[i].at)] += tokenised[i];
    const QDateTime current = weekStart(now);
    QSet<QString> seen;
    QMap<QDateTime, Week> computed;
    newThisWeek.clear();
    for (auto it = byWeek.begin(); it != byWeek.end(); ++it) {
        QStringList fresh;
        for (const QString& t : QSet<QString>(it.value().begin(), it.value().end()))
            if (!seen.contains(t) && t.size() >= 3 && !stop().contains(t)) fresh << t;
        if (seen.isEmpty()) fresh.clear();  // the first week with words has nothing to compare with
        computed.insert(it.key(), {it.key(), int(fresh.size()), varietyOf(it.value())});
        if (it.key() == current) {
            fresh.sort();
            newThisWeek = fresh;
        }
        for (const QString& t : it.value()) seen.insert(t);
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
    int n = 0;
    for (const Text& t : *texts)
        if (t.at >= word.added) n += VocabStore::count(word.word, t.text);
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

void VocabAnalysis::refreshFluff(const QList<Text>& heard, const QDateTime& now) {
    int allWords = 0;
    for (const Text& t : heard) allWords += int(tokens(t.text).size());
    fluff.clear();
    fluffRate = 0;
    fluffThisWeek.reset();
    fluffLastWeek.reset();
    if (allWords == 0) return;

    const QDateTime thisStart = weekStart(now);
    const QDateTime lastStart = thisStart.addDays(-7);

    QStringList sentences;
    static const QRegularExpression ends(QStringLiteral("[.?!\n]"));
    for (const Text& t : heard)
        for (const QString& piece : t.text.split(ends, Qt::SkipEmptyParts)) {
            const QString s = trimmedOf(piece, QStringLiteral(" \t"));
            if (!s.isEmpty()) sentences << s;
        }

    int allHits = 0, thisHits = 0, lastHits = 0;
    QList<Fluff> found;
    for (const FluffRow& row : fluffList()) {
        const QRegularExpression pattern = caseless(QString::fromUtf8(row.pattern));
        if (!pattern.isValid()) continue;
        int count = 0;
        for (const Text& t : heard) {
            const int n = matches(pattern, t.text);
            count += n;
            if (t.at >= thisStart)
                thisHits += n;
            else if (t.at >= lastStart)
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
        for (qsizetype i = sentences.size() - 1; i >= 0; --i) {
            const qsizetype n = tokens(sentences[i]).size();
            if (n < 5 || n > 22 || !sentences[i].contains(pattern)) continue;
            entry.said = sentences[i];
            QString tidy = sentences[i];
            tidy.remove(pattern);
            tidy.replace(QStringLiteral(" ,"), QStringLiteral(","));
            tidy.replace(QStringLiteral(",,"), QStringLiteral(","));
            while (tidy.contains(QStringLiteral("  "))) tidy.replace(QStringLiteral("  "), QStringLiteral(" "));
            tidy = trimmedOf(tidy, QStringLiteral(" ,"));
            if (!tidy.isEmpty()) tidy[0] = tidy[0].toUpper();
            if (!tidy.isEmpty() && tidy != *entry.said) entry.tryIt = tidy;
            break;
        }
        found.append(entry);
    }

    int thisWords = 0, lastWords = 0;
    for (const Text& t : heard) {
        if (t.at >= thisStart)
            thisWords += int(tokens(t.text).size());
        else if (t.at >= lastStart)
            lastWords += int(tokens(t.text).size());
    }
    std::stable_sort(found.begin(), found.end(), [](const Fluff& a, const Fluff& b) { return a.count > b.count; });
    fluff = found;
    fluffRate = allHits * 1000.0 / allWords;
    if (thisWords >= 100) fluffThisWeek = thisHits * 1000.0 / thisWords;
    if (lastWords >= 100) fluffLastWeek = lastHits * 1000.0 / lastWords;
}
