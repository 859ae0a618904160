#include "correction/InPlaceFix.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <vector>

#include "text/Characters.h"
#include "text/IcuRegex.h"
#include "text/UnicodeText.h"
#include "platform/Accessibility.h"

namespace InPlaceFix {

namespace {

// The searched text as a literal: every character that is not a letter or digit written by its code
// point, so no character of it can act as pattern syntax.
QString escaped(const QString& text) {
    QString out;
    for (char32_t c : text.toUcs4()) {
        if (u_isalnum(UChar32(c)))
            out += QString::fromUcs4(&c, 1);
        else
            out += QStringLiteral("\\x{%1}").arg(uint(c), 0, 16);
    }
    return out;
}

bool startsLower(const QString& text) {
    const char32_t c = UnicodeText::firstCodePoint(text);
    return c != 0 && u_hasBinaryProperty(UChar32(c), UCHAR_LOWERCASE);
}

QString spanText(const QString& text, const QList<Token>& tokens, qsizetype first, qsizetype last) {
    const qsizetype start = tokens[first].range.location;
    return text.mid(start, tokens[last].range.end() - start);
}

}  // namespace

QList<TextRange> ranges(const QString& word, const QString& text) {
    QList<TextRange> found;
    if (word.isEmpty()) return found;
    const IcuRegex pattern(QStringLiteral("(?i)(?<![\\p{L}\\p{N}'’])") + escaped(word) +
                           QStringLiteral("(?![\\p{L}\\p{N}])"));
    if (!pattern.isValid()) return found;
    for (const IcuRegex::Match& match : pattern.all(text))
        found.append(TextRange{match.whole.start, match.whole.end - match.whole.start});
    return found;
}

QString matchCase(const QString& word, const QString& like) {
    if (like.isEmpty() || !Graphemes::startsUpper(like) || !startsLower(word)) return word;
    return UnicodeText::upperFirst(word);
}

QString fixed(const QString& text, const QString& heard, const QString& right) {
    const QList<TextRange> found = ranges(heard, text);
    if (found.isEmpty()) return text;
    const TextRange at = found.first();
    QString out = text;
    out.replace(at.location, at.length, matchCase(right, text.mid(at.location, at.length)));
    return out;
}

bool near(const QString& a, const QString& b) {
    return near(Graphemes::split(UnicodeText::lower(a)), Graphemes::split(UnicodeText::lower(b)));
}

bool near(const Graphemes::Chars& x, const Graphemes::Chars& y) {
    if (x == y) return true;
    if (x.size() < 4 || y.size() < 4) return false;
    return Graphemes::levenshtein(x, y) < 3;
}

QList<Token> tokens(const QString& text) {
    // A combining mark stays with its letter: a decomposed accent is no word break.
    static const IcuRegex pattern(QStringLiteral("[\\p{L}\\p{N}][\\p{L}\\p{M}\\p{N}'’]*"));
    QList<Token> out;
    if (!pattern.isValid()) return out;
    for (const IcuRegex::Match& match : pattern.all(text)) {
        const TextRange range{match.whole.start, match.whole.end - match.whole.start};
        // Composed, so that both spellings of a character are the same word.
        QString word = Characters::composed(UnicodeText::lower(text.mid(range.location, range.length)));
        word.replace(QChar(0x2019), QLatin1Char('\''));
        out.append(Token{word, range});
    }
    return out;
}

std::optional<QString> locate(const QString& heard, const QString& raw, const QString& text) {
    const QList<TextRange> direct = ranges(heard, text);
    if (!direct.isEmpty()) return text.mid(direct.first().location, direct.first().length);

    const QList<Token> r = tokens(raw);
    const QList<Token> t = tokens(text);
    const QList<Token> p = tokens(heard);
    if (r.isEmpty() || t.isEmpty() || p.isEmpty()) return std::nullopt;

    qsizetype start = -1;
    for (qsizetype i = 0; i + p.size() <= r.size() && start < 0; ++i) {
        bool same = true;
        for (qsizetype k = 0; k < p.size() && same; ++k) same = r[i + k].word == p[k].word;
        if (same) start = i;
    }
    if (start < 0) return std::nullopt;

    // Longest common subsequence of the words, filled from the ends.
    const qsizetype rows = r.size(), cols = t.size();
    std::vector<int> cell(size_t((rows + 1) * (cols + 1)), 0);
    auto at = [&](qsizetype row, qsizetype col) -> int& { return cell[size_t(row * (cols + 1) + col)]; };
    for (qsizetype row = rows - 1; row >= 0; --row)
        for (qsizetype col = cols - 1; col >= 0; --col)
            at(row, col) =
                r[row].word == t[col].word ? at(row + 1, col + 1) + 1 : std::max(at(row + 1, col), at(row, col + 1));
    std::vector<qsizetype> mapped(size_t(rows), -1);
    for (qsizetype row = 0, col = 0; row < rows && col < cols;) {
        if (r[row].word == t[col].word) {
            mapped[size_t(row)] = col;
            ++row;
            ++col;
        } else if (at(row + 1, col) >= at(row, col + 1)) {
            ++row;
        } else {
            ++col;
        }
    }

    const qsizetype end = start + p.size();  // one past the phrase
    qsizetype lo = -1, hi = -1;
    for (qsizetype i = start; i < end; ++i) {
        if (mapped[size_t(i)] < 0) continue;
        if (lo < 0) lo = mapped[size_t(i)];
        hi = mapped[size_t(i)];
    }
    if (lo >= 0) return spanText(text, t, lo, hi);

    // The write-up replaced the phrase: take what stands between its kept neighbours.
    lo = 0;
    for (qsizetype i = 0; i < start; ++i)
        if (mapped[size_t(i)] >= 0) lo = mapped[size_t(i)] + 1;
    hi = cols - 1;
    for (qsizetype i = end; i < rows; ++i)
        if (mapped[size_t(i)] >= 0) {
            hi = mapped[size_t(i)] - 1;
            break;
        }
    const qsizetype gap = hi - lo + 1;
    if (gap < 1 || gap > p.size()) return std::nullopt;
    return spanText(text, t, lo, hi);
}

std::optional<QString> focusedText(qint64 pid) {
    const AxFocus focus = Accessibility::shared().focused(pid);
    if (focus.status != AxFocus::Status::Found || !focus.element) return std::nullopt;
    return focus.element->value();
}

bool isTerminal(const RunningApp& app) { return Apps::isTerminal(app); }

QString name(Result result) {
    switch (result) {
        case Result::accessibility:
            return QStringLiteral("accessibility");
        case Result::keystrokes:
            return QStringLiteral("keystrokes");
        case Result::copied:
            return QStringLiteral("copied");
        case Result::notFound:
            return QStringLiteral("notFound");
    }
    return {};
}

}  // namespace InPlaceFix
