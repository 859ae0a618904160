#include "correction/Mirror.h"

#include <QElapsedTimer>
#include <QHash>
#include <algorithm>
#include <deque>

#include "core/Log.h"
#include "core/Settings.h"
#include "text/Characters.h"
#include "text/Graphemes.h"
#include "text/StopWords.h"
#include "text/UnicodeText.h"
#include "correction/InPlaceFix.h"
#include "correction/SoundsLike.h"
#include "platform/SpellChecker.h"

namespace {

const QStringList& greetingWords() {
    static const QStringList words = {"from",   "to",     "cc",    "hi",   "hey", "dear",
                                      "thanks", "cheers", "hello", "with", "and", "ask"};
    return words;
}

bool punctuationOrSymbol(char32_t c) {
    switch (QChar::category(c)) {
        case QChar::Punctuation_Connector:
        case QChar::Punctuation_Dash:
        case QChar::Punctuation_Open:
        case QChar::Punctuation_Close:
        case QChar::Punctuation_InitialQuote:
        case QChar::Punctuation_FinalQuote:
        case QChar::Punctuation_Other:
        case QChar::Symbol_Math:
        case QChar::Symbol_Currency:
        case QChar::Symbol_Modifier:
        case QChar::Symbol_Other:
            return true;
        default:
            return false;
    }
}

// `raw` without punctuation and symbols at both ends.
QString trimMarks(const QString& raw) {
    const QList<uint> points = raw.toUcs4();
    qsizetype from = 0, to = points.size();
    while (from < to && punctuationOrSymbol(points[from])) ++from;
    while (to > from && punctuationOrSymbol(points[to - 1])) --to;
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(points.constData() + from), to - from);
}

bool misspelled(const QString& lower) {
    return !SpellChecker::shared().noMisspelling(lower, SoundsLike::spellLanguage());
}

bool commonWord(const QString& lower) {
    return StopWords::stop().contains(lower) || StopWords::calendar().contains(lower) ||
           Mirror::uiWords().contains(lower);
}

bool hasNumber(const QString& text) {
    for (const uint c : text.toUcs4())
        if (QChar::isNumber(c)) return true;
    return false;
}

bool hasLetter(const QString& text) {
    for (const uint c : text.toUcs4())
        if (QChar::isLetter(c)) return true;
    return false;
}

// Five or more characters, a capital after the first and some small letter (McAllister, DevOps).
bool innerCapital(const Graphemes::Chars& chars) {
    if (chars.size() < 5) return false;
    bool upperLater = false, lower = false;
    for (size_t i = 0; i < chars.size(); ++i) {
        const char32_t c = Graphemes::first(chars[i]);
        if (i > 0 && Graphemes::isUpper(chars[i])) upperLater = true;
        if (QChar::isLower(c)) lower = true;
    }
    return upperLater && lower;
}

bool endsWithAny(const QString& raw, const char* marks) {
    if (raw.isEmpty()) return false;
    const QChar last = raw.back();
    for (const char* m = marks; *m; ++m)
        if (last == QLatin1Char(*m)) return true;
    return false;
}

// A pool word: 5 to 30 characters, letters and hyphens only.
bool poolShape(const QString& w) {
    const Graphemes::Chars chars = Graphemes::split(w);
    if (chars.size() < 5 || chars.size() > 30) return false;
    for (const Graphemes::Char c : chars)
        if (!Graphemes::isLetter(c) && Graphemes::first(c) != U'-') return false;
    return true;
}

struct Piece {
    QString text;
    AxRef element;
};

struct Seen {
    int count = 0;
    bool running = false;  // seen in a piece of more than five words
    QList<int> places;     // pieces it was seen in
    int order = 0;
};

// Where `word` stands in `piece`: the rectangle of its text, else the element's own small frame.
std::optional<QRect> bounds(const QString& word, const Piece& piece) {
    const qsizetype at = piece.text.indexOf(word, 0, Qt::CaseSensitive);
    if (at >= 0) {
        const std::optional<QRect> r = piece.element->boundsForRange(AxTextRange{int(at), int(word.size())});
        if (r && r->width() > 2 && r->height() > 2 && r->width() < 900) return r;
    }
    const std::optional<QRect> own = Mirror::frame(*piece.element);
    if (own && own->width() < 700 && own->height() < 90 && own->width() > 4) return own;
    return std::nullopt;
}

QStringList plainOnly(const QStringList& words) {
    QStringList out;
    for (const QString& w : words)
        if (SoundsLike::plainTerm(w)) out.append(w);
    return out;
}

}  // namespace

QStringList MirrorScan::words() const {
    QStringList out;
    out.reserve(terms.size());
    for (const MirrorTerm& t : terms) out.append(t.word);
    return out;
}

QStringList MirrorScan::plainWords() const { return plainOnly(words()); }
QStringList MirrorScan::plainPool() const { return plainOnly(pool); }

namespace Mirror {
const QSet<QString>& uiWords() {
    static const QSet<QString> words = [] {
        QSet<QString> set;
        for (const char* w :
             {"reply",       "forward",   "inbox",   "send",    "delete",   "archive",   "search", "drafts",
              "sent",        "junk",      "new",     "file",    "edit",     "view",      "window", "help",
              "settings",    "share",     "copy",    "paste",   "today",    "yesterday", "open",   "close",
              "save",        "cancel",    "done",    "more",    "less",     "home",      "back",   "next",
              "previous",    "menu",      "message", "subject", "from",     "to",        "cc",     "bcc",
              "attachments", "unread",    "flag",    "move",    "calendar", "people",    "tasks",  "notes",
              "favourites",  "favorites", "outlook", "mail",    "safari",   "chrome",    "slack"})
            set.insert(QString::fromLatin1(w));
        return set;
    }();
    return words;
}

bool on() { return Settings::shared().boolean(QStringLiteral("mirrorOn"), true); }

std::optional<QRect> frame(const AxElement& element) { return element.frame(); }

QStringList candidates(const QString& text) {
    QStringList out;
    QStringList run;
    const auto endRun = [&] {
        if (run.size() == 2 || run.size() == 3) out.append(run.join(QLatin1Char(' ')));
        run.clear();
    };
    const QStringList raw = UnicodeText::words(text);
    for (qsizetype i = 0; i < raw.size(); ++i) {
        const QString w = trimMarks(raw[i]);
        const QString lw = UnicodeText::lower(w);
        const bool common = commonWord(lw);
        bool sentenceStart = true;
        if (i > 0) {
            const QString previous =
                UnicodeText::lower(UnicodeText::trimmed(raw[i - 1], UnicodeText::Trim::punctuation));
            sentenceStart = !greetingWords().contains(previous) && endsWithAny(raw[i - 1], ".?!:");
        }
        const Graphemes::Chars chars = Graphemes::split(w);
        const bool digitWord = hasNumber(w) && hasLetter(w) && chars.size() < 9;
        const bool capitalised = !chars.empty() && Graphemes::isUpper(chars.front()) && chars.size() >= 3 && !common &&
                                 !w.startsWith(QLatin1String("I'")) && !w.startsWith(QStringLiteral("I\u2019"));
        if (digitWord && !common) out.append(w);
        if (capitalised && (innerCapital(chars) || !sentenceStart || misspelled(lw))) {
            out.append(w);
            run.append(w);
        } else {
            endRun();
        }
        if (endsWithAny(raw[i], ",.;:!?)")) endRun();
    }
    endRun();
    return out;
}

MirrorScan scan(qint64 pid, const QStringList& vocab) { return scan(Accessibility::shared().activeWindow(pid), vocab); }

MirrorScan scan(const AxRef& window, const QStringList& vocab, const std::function<double()>& elapsed) {
    QElapsedTimer timer;
    timer.start();
    const std::function<double()> since =
        elapsed ? elapsed : std::function<double()>([&timer] { return double(timer.nsecsElapsed()) / 1e9; });
    MirrorScan result;
    if (!window) return result;
    result.window = frame(*window);

    // The walk: breadth first, within the bounds. A password field is never read, nor anything in it. A
    // program that finds the texts on screen itself is asked for them in one question instead, and each
    // of them is read as the walk reads an element.
    QList<Piece> pieces;
    std::deque<std::pair<AxRef, int>> queue;
    const std::optional<QList<AxRef>> found = window->readableDescendants(kElements);
    if (found)
        for (const AxRef& element : *found) queue.emplace_back(element, kDepth + 1);  // not entered
    else
        queue.emplace_back(window, 0);
    int taken = 0;
    int characters = 0;
    while (!queue.empty() && taken < kElements && characters < kCharacters) {
        if (since() >= kTimeLimit) break;
        auto [element, depth] = std::move(queue.front());
        queue.pop_front();
        ++taken;
        if (element->passwordField()) continue;
        if (element->readable()) {
            std::optional<QString> text = element->value();
            if (!text) text = element->title();
            const int count = Characters::count(*text);
            if (count >= 2) {
                pieces.append(Piece{*text, element});
                characters += count;
            }
        }
        // Children that could never be taken within the bound are not asked for.
        const int room = std::min(kChildren, kElements - taken - int(queue.size()));
        if (depth <= kDepth && room > 0)
            for (AxRef& child : element->children(room))
                if (child) queue.emplace_back(std::move(child), depth + 1);
    }

    // The terms: candidates the user does not have yet, worth keeping, best first.
    QSet<QString> known;
    for (const QString& v : vocab) known.insert(UnicodeText::lower(v));
    QHash<QString, Seen> seen;
    QStringList order;
    for (int p = 0; p < pieces.size(); ++p) {
        const bool runningText = UnicodeText::words(pieces[p].text).size() > 5;
        for (const QString& c : candidates(pieces[p].text)) {
            if (known.contains(UnicodeText::lower(c))) continue;
            auto it = seen.find(c);
            if (it == seen.end()) {
                it = seen.insert(c, Seen{});
                it->order = int(order.size());
                order.append(c);
            }
            ++it->count;
            if (runningText) it->running = true;
            if (it->places.size() < kPlaces) it->places.append(p);
        }
    }
    QStringList kept;
    for (const QString& c : order) {
        const Seen& s = seen[c];
        if (s.running || c.contains(QLatin1Char(' ')) || hasNumber(c) || misspelled(UnicodeText::lower(c)))
            kept.append(c);
    }

    QSet<QString> inPool(kept.begin(), kept.end());
    result.pool = kept;
    for (const Piece& piece : pieces) {
        for (const QString& token : UnicodeText::words(piece.text)) {
            const QString w = trimMarks(token);
            if (inPool.contains(w) || !poolShape(w)) continue;
            const QString lw = UnicodeText::lower(w);
            if (known.contains(lw) || !misspelled(lw)) continue;
            inPool.insert(w);
            result.pool.append(w);
        }
        if (result.pool.size() > kPool) break;
    }

    std::stable_sort(kept.begin(), kept.end(), [&seen](const QString& a, const QString& b) {
        const Seen& x = seen[a];
        const Seen& y = seen[b];
        if (x.running != y.running) return x.running;
        if (x.count != y.count) return x.count > y.count;
        return Characters::count(a) > Characters::count(b);
    });
    int placed = 0;
    for (const QString& word : kept.mid(0, kTerms)) {
        MirrorTerm term{word, {}};
        for (const int p : seen[word].places)
            if (const std::optional<QRect> r = bounds(word, pieces[p])) term.rects.append(*r);
        if (!term.rects.isEmpty()) ++placed;
        result.terms.append(std::move(term));
    }
    slog(QString::asprintf(
        "mirror: %d pieces of text, %d words picked, %d in the sounds-like pool (%d placed on "
        "screen) in %.0f ms",
        int(pieces.size()), int(result.terms.size()), int(result.pool.size()), placed, since() * 1000.0));
    return result;
}

QList<MirrorTerm> used(const MirrorScan& scan, const QString& text) {
    QList<MirrorTerm> out;
    for (const MirrorTerm& term : scan.terms)
        if (!InPlaceFix::ranges(term.word, text).isEmpty()) out.append(term);
    return out;
}

bool oneOff(const QString& a, const QString& b) {
    const Graphemes::Chars x = Graphemes::split(a);
    const Graphemes::Chars y = Graphemes::split(b);
    const size_t longer = std::max(x.size(), y.size());
    if (longer - std::min(x.size(), y.size()) > 1) return false;
    return Graphemes::levenshtein(x, y) < 2;
}

}  // namespace Mirror
