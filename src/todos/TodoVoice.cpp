/*
 * Turns a dictated sentence into a to-do text and a day key, or into nothing when it holds no list
 * command. parse cuts the text into tokens, gives up unless one of them is a gate word, and lets
 * Grammar drop the command words and keep the item. It then takes a day phrase off the end or the
 * front and builds the text from what is left. The rules compare a token's normalised word while
 * the result is built from its raw form, so a token has to carry both.
 */
#include "todos/TodoVoice.h"

#include <QSet>

#include "core/Clock.h"
#include "text/UnicodeText.h"
#include "todos/TodoDays.h"

namespace {
using Set = QSet<QString>;

const Set& todoForms() {
    static const Set s{"to-do", "todo", "to-dos", "todos", "to-do's", "todo's"};
    return s;
}
// At least one token has to be in this set, or parse returns none before any grammar rule is
// tried.
const Set& gateWords() {
    static const Set s{"todo", "list", "section", "notepad"};
    return s;
}
const Set& fillers() {
    static const Set s{"ok", "okay", "hey", "parlune", "please", "and", "so",
                       "oh", "um",   "uh",  "can",     "could",  "you", "would"};
    return s;
}
const Set& commandVerbs() {
    static const Set s{"add", "put", "pop", "stick", "write", "save"};
    return s;
}
const Set& itemVerbs() {
    static const Set s{"add", "put", "pop", "stick", "write"};
    return s;
}
const Set& objects() {
    static const Set s{"this", "that", "it", "a", "these"};
    return s;
}
const Set& inOrIt() {
    static const Set s{"in", "it"};
    return s;
}
const Set& prepositions() {
    static const Set s{"to", "on", "onto", "in", "into"};
    return s;
}
const Set& todayWords() {
    static const Set s{"today", "today's", "todays", "daily"};
    return s;
}
const Set& listTails() {
    static const Set s{"list", "section", "page", "notepad", "pad"};
    return s;
}
// These count as a list only after "my": "put it on my notepad" matches, "put it on the notepad"
// does not.
const Set& ownListWords() {
    static const Set s{"list", "notepad", "list's"};
    return s;
}
const Set& phraseTails() {
    static const Set s{"list", "section", "page"};
    return s;
}
// What may follow a command said last. Any other word there means the sentence goes on, so the
// command is not taken as its ending.
const Set& trailingWords() {
    static const Set s{"please", "for",      "today",  "tomorrow", "monday", "tuesday", "wednesday", "thursday",
                       "friday", "saturday", "sunday", "next",     "this",   "on",      "thanks"};
    return s;
}
const Set& owners() {
    static const Set s{"my", "the", "your"};
    return s;
}

// Qt's day of the week (Monday 1 … Sunday 7) of a weekday name; 0 for any other word.
int weekday(const QString& w) {
    // An unknown word has index -1 and so gives 0, which lets dayAt use the result as its
    // condition.
    static const QStringList names{"monday", "tuesday", "wednesday", "thursday", "friday", "saturday", "sunday"};
    return int(names.indexOf(w)) + 1;
}

bool endsSentence(const QString& piece) { return !piece.isEmpty() && QStringLiteral(".,!?;:").contains(piece.back()); }

// Lower-cased, punctuation other than "-" and "'" trimmed, then "-" trimmed.
QString normalise(const QString& piece) {
    const QString lower = UnicodeText::lower(piece);
    auto strip = [](QChar c) { return c.isPunct() && c != QLatin1Char('-') && c != QLatin1Char('\''); };
    qsizetype from = 0, to = lower.size();
    // Punctuation lies in the basic plane; a surrogate is never punctuation here.
    while (from < to && strip(lower.at(from))) ++from;
    while (to > from && strip(lower.at(to - 1))) --to;
    while (from < to && lower.at(from) == QLatin1Char('-')) ++from;
    while (to > from && lower.at(to - 1) == QLatin1Char('-')) --to;
    return lower.mid(from, to - from);
}

// Each matcher takes a token index and returns the index just past what it matched, so one result
// can start the next step. The tokens are held by reference and must outlive this object; span
// returns copies, so the result of body does not depend on either.
class Grammar {
public:
    explicit Grammar(const QList<TodoVoice::Tok>& toks) : t_(toks), n_(int(toks.size())) {}

    // An index outside the list gives an empty string, which equals no word of the grammar, so the
    // rules can look ahead without a bounds check.
    QString w(int k) const { return k >= 0 && k < n_ ? t_[k].word : QString(); }
    bool is(int k, const Set& set) const { return k >= 0 && k < n_ && set.contains(t_[k].word); }
    bool ends(int k) const { return k >= 0 && k < n_ && t_[k].endsSentence; }

    // Where a list reference ("my to-do list", "today's page", "my notepad") starting at c ends.
    std::optional<int> listReference(int c) const {
        bool mine = false;
        if (w(c) == QLatin1String("my")) {
            mine = true;
            ++c;
        } else if (w(c) == QLatin1String("the") || w(c) == QLatin1String("your")) {
            ++c;
        }
        if (w(c) == QLatin1String("todo") || is(c, todayWords())) {
            ++c;
            if (is(c, listTails())) ++c;
            return c;
        }
        if (mine && is(c, ownListWords())) return c + 1;
        return std::nullopt;
    }

    // Where a command ("add to my to-do list", "put it on today's list", "new to-do") starting at k ends.
    std::optional<int> command(int k) const {
        if (is(k, commandVerbs())) {
            int c = k + 1;
            if (is(c, objects())) c = k + 2;
            // No preposition is needed when the to-do itself is named: "add a to-do call mum" ends
            // at index 3, the token "call".
            if (w(c) == QLatin1String("todo")) return w(c + 1) == QLatin1String("list") ? c + 2 : c + 1;
            if (is(c, inOrIt())) ++c;
            // "put it on today's list" comes here with c at "on" (2); listReference starts at 3,
            // reads "today's" and "list", and returns 5.
            if (is(c, prepositions())) return listReference(c + 1);
            // The "in" skipped above may have been the only preposition. "add in to my list" took
            // the branch before; "add in my list" has c at "my" and is caught here.
            if (c > k + 1 && w(c - 1) == QLatin1String("in")) return listReference(c);
            return std::nullopt;
        }
        if (w(k) == QLatin1String("new") && w(k + 1) == QLatin1String("todo")) return k + 2;
        return std::nullopt;
    }

    // Where a list phrase after an item ("to my to-do list", "on my list") beginning at j ends.
    std::optional<int> listPhrase(int j) const {
        if (!is(j, prepositions()) || j + 1 >= n_) return std::nullopt;
        int c = j + 1;
        bool mine = false;
        if (is(c, owners())) {
            mine = w(c) == QLatin1String("my");
            ++c;
            if (c >= n_) return std::nullopt;
        }
        if (w(c) == QLatin1String("todo")) return is(c + 1, phraseTails()) ? c + 2 : c + 1;
        if (mine && w(c) == QLatin1String("list")) return c + 1;
        return std::nullopt;
    }

    // The tokens of [from, to).
    QList<TodoVoice::Tok> span(int from, int to) const {
        // Bounds are clamped and an empty range gives an empty list, so a command that ends the
        // sentence can pass n_ as its start.
        from = std::max(from, 0);
        to = std::min(to, n_);
        return from < to ? t_.mid(from, to - from) : QList<TodoVoice::Tok>();
    }

    // The tokens that hold the to-do and maybe its day, or none when no rule applies.
    std::optional<QList<TodoVoice::Tok>> body() const {
        // The rules run in a fixed order and the first match wins. In "add milk to my to-do list
        // for Friday" no command starts at "add", so the item rule finds the list phrase at index
        // 2 and returns "milk" plus "for Friday". The words after the list are kept because the
        // day may be among them.
        int i = 0;
        while (i < n_ && is(i, fillers())) ++i;
        // Command first: "add to my to-do list: buy milk".
        if (const auto e = command(i)) return span(*e, n_);
        // Item, then the list: "add milk to my to-do list".
        if (is(i, itemVerbs()))
            for (int j = i + 2; j < n_; ++j)
                if (const auto e = listPhrase(j)) return span(i + 1, j) + span(*e, n_);
        // A heading: "to-do: renew passport", "to do list. pay the gas bill".
        if (w(i) == QLatin1String("todo")) {
            const bool listNext = w(i + 1) == QLatin1String("list");
            if (ends(i) || (listNext && ends(i + 1))) return span(listNext ? i + 2 : i + 1, n_);
        }
        // The command last: "buy bread, add it to my list".
        for (int k = n_ - 1; k >= 1; --k) {
            // Searching from the end finds the last command first; a candidate that fails a check
            // below only moves the search further left.
            const auto e = command(k);
            if (!e) continue;
            bool trailing = true;
            for (int x = *e; x < n_ && trailing; ++x) trailing = is(x, trailingWords());
            if (!trailing) continue;
            int p = k - 1;
            while (p >= 0 && is(p, fillers())) --p;
            // The item must be set apart from the command, by a sentence mark ("buy bread, add it
            // to my list") or by at least one filler ("buy bread and add it to my list"). With
            // neither, the verb may belong to the sentence itself. A negative p means there is no
            // item at all.
            if (p < 0 || !(ends(p) || p < k - 1)) continue;
            return span(0, p + 1) + span(*e, n_);
        }
        return std::nullopt;
    }

private:
    const QList<TodoVoice::Tok>& t_;
    int n_;
};

QStringList wordsOf(const QList<TodoVoice::Tok>& toks) {
    QStringList out;
    for (const auto& t : toks) out << t.word;
    return out;
}

// Blanks and punctuation off both ends, except the apostrophe, the straight double quote and the
// closing parenthesis (a quoted or bracketed ending stays whole).
QString trimText(const QString& text) {
    auto strip = [](QChar c) {
        if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char(')')) return false;
        return c.isPunct() || c.isSpace();
    };
    qsizetype from = 0, to = text.size();
    while (from < to && strip(text.at(from))) ++from;
    while (to > from && strip(text.at(to - 1))) --to;
    return text.mid(from, to - from);
}
}  // namespace

namespace TodoVoice {

QList<Tok> tokens(const QString& text) {
    QList<Tok> out;
    QString s = text;
    s.replace(QChar(0x2019), QLatin1Char('\''));
    // Only the space character separates pieces, so a tab or line break stays inside one.
    for (const QString& piece : s.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QString word = normalise(piece);
        const bool ends = endsSentence(piece);
        if (word.isEmpty()) {
            // A mark standing alone, as in "list :", is credited to the word before it, so a
            // heading is still recognised.
            if (ends && !out.isEmpty()) out.back().endsSentence = true;
            continue;
        }
        if (todoForms().contains(word)) {
            out.append({QStringLiteral("todo"), piece, ends});
        } else if ((word == QLatin1String("do") || word == QLatin1String("dos") || word == QLatin1String("do's")) &&
                   !out.isEmpty() && out.back().word == QLatin1String("to") && !out.back().endsSentence) {
            // The earlier "to" is replaced, not followed, by the joined token, and the sentence
            // end comes from the second word. A "to" that itself ended a sentence is left alone.
            out.back() = {QStringLiteral("todo"), out.back().raw + QLatin1Char(' ') + piece, ends};
        } else {
            out.append({word, piece, ends});
        }
    }
    return out;
}

QString withPhraseEnds(const QString& text, const QList<qsizetype>& ends) {
    QString out;
    qsizetype from = 0;
    for (qsizetype end : ends) {
        // Offsets refer to the original text. One that repeats, runs backwards or lies past the
        // end is skipped, so no text is copied twice.
        if (end <= from || end > text.size()) continue;
        out += text.mid(from, end - from);
        qsizetype last = out.size() - 1;
        while (last >= 0 && out.at(last).isSpace()) --last;
        // The stop goes before trailing blanks: "buy milk call mum" with an end at 9 becomes "buy
        // milk. call mum". A phrase of blanks alone finds the previous mark and adds nothing.
        if (last >= 0 && !endsSentence(out.left(last + 1))) out.insert(last + 1, QLatin1Char('.'));
        from = end;
    }
    return out + text.mid(from);
}

std::optional<std::pair<QString, int>> dayAt(const QStringList& words, const QDateTime& now) {
    static const Set leadIns{"for", "on", "by"};
    int at = 0, count = 0;
    if (at < words.size() && leadIns.contains(words[at])) {
        ++at;
        ++count;
    }
    bool next = false;
    if (at < words.size() && (words[at] == QLatin1String("this") || words[at] == QLatin1String("next"))) {
        next = words[at] == QLatin1String("next");
        ++at;
        ++count;
    }
    // A lead-in or "next" with nothing after it names no day.
    if (at >= words.size()) return std::nullopt;
    const QString& w = words[at];
    const QDate today = now.toTimeZone(TodoDays::zone()).date();
    QString key;
    if (w == QLatin1String("today")) {
        key = TodoDays::key(today);
    } else if (w == QLatin1String("tomorrow")) {
        key = TodoDays::after(today, 1);
    } else if (const int wanted = weekday(w)) {
        // The next day after today on that weekday: said on a Friday, "Friday" is a week on.
        QDate d = today.addDays(1);
        while (d.dayOfWeek() != wanted) d = d.addDays(1);
        if (next) {
            // "next" skips a week when the day is under six whole days off. If days start at
            // midnight, on a Friday at 10:00 "next Monday" is 2 whole days away and moves to the
            // Monday after, while "next Friday" is 6 away and stays.
            const qint64 wholeDays = now.secsTo(TodoDays::startOf(d)) / 86400;
            if (wholeDays < 6) d = d.addDays(7);
        }
        key = TodoDays::key(d);
    } else {
        return std::nullopt;
    }
    return std::pair{key, count + 1};
}

std::optional<Result> parse(const QString& text) { return parse(text, Clock::shared().now()); }

std::optional<Result> parse(const QString& text, const QDateTime& now) {
    const QList<Tok> toks = tokens(text);
    bool gated = false;
    for (const Tok& t : toks) gated = gated || gateWords().contains(t.word);
    if (!gated) return std::nullopt;
    std::optional<QList<Tok>> found = Grammar(toks).body();
    if (!found) return std::nullopt;
    QList<Tok> body = std::move(*found);

    const QString today = TodoDays::key(now);
    QString day = today;
    const int m = int(body.size());
    // The longest phrase is tried first: for "call mum next Monday", trying one word first would
    // match "Monday" and leave "next" in the text.
    for (int tried : {3, 2, 1}) {
        // At least one token must remain as the to-do.
        if (m < tried + 1) continue;
        const auto read = dayAt(wordsOf(body.mid(m - tried)), now);
        // The phrase has to reach the last word; a day read from the start of the slice with other
        // words after it does not count.
        if (read && read->second == tried) {
            body.resize(m - tried);
            day = read->first;
            break;
        }
    }
    // Reached when the end named no day or named today. "add to my to-do list for Friday: buy
    // milk" leaves "for Friday: buy milk", and the two words read here are removed.
    if (day == today) {
        const auto read = dayAt(wordsOf(body.mid(0, 3)), now);
        if (read && read->second < body.size()) {
            body.remove(0, read->second);
            day = read->first;
        }
    }

    QStringList raws;
    for (const Tok& t : body) raws << t.raw;
    QString out = trimText(raws.join(QLatin1Char(' ')));
    // "add a to-do to call mum" leaves "to call mum", which is filed as "Call mum".
    if (UnicodeText::lower(out).startsWith(QLatin1String("to "))) out = out.mid(3);
    // A bare command such as "add to my list" ends here with nothing to file.
    if (out.isEmpty()) return std::nullopt;
    return Result{UnicodeText::upperFirst(out), day};
}

}  // namespace TodoVoice
