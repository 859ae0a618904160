#include "cleanup/TextForms.h"

#include "text/Graphemes.h"
#include "text/UnicodeText.h"

using Graphemes::Char;
using Graphemes::Chars;

namespace TextForms {

namespace {

bool wordChar(Char c) { return Graphemes::isLetter(c) || Graphemes::isNumber(c) || c == U'\''; }

QStringList cut(const QString& lowered) {
    QStringList out;
    Chars word;
    for (Char c : Graphemes::split(lowered)) {
        if (wordChar(c)) {
            word.push_back(c);
        } else if (!word.empty()) {
            out << Graphemes::text(word);
            word.clear();
        }
    }
    if (!word.empty()) out << Graphemes::text(word);
    return out;
}

}  // namespace

QString lower(const QString& text) { return UnicodeText::lower(text); }

QStringList words(const QString& text) { return cut(lower(text)); }

QStringList plainWords(const QString& text) {
    QStringList out;
    for (QString w : cut(lower(text).replace(QChar(0x2019), QLatin1Char('\'')))) {
        qsizetype from = 0, to = w.size();
        while (from < to && w.at(from) == QLatin1Char('\'')) ++from;
        while (to > from && w.at(to - 1) == QLatin1Char('\'')) --to;
        if (to > from) out << w.mid(from, to - from);
    }
    return out;
}

QString bare(const QString& text) {
    Chars kept;
    for (Char c : Graphemes::split(lower(text)))
        if (Graphemes::isLetter(c) || Graphemes::isNumber(c)) kept.push_back(c);
    return Graphemes::text(kept);
}

QSet<QString> digitRuns(const QString& text) {
    QSet<QString> runs;
    qsizetype start = -1;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        const bool digit = i < text.size() && text.at(i) >= QLatin1Char('0') && text.at(i) <= QLatin1Char('9');
        if (digit && start < 0) start = i;
        if (!digit && start >= 0) {
            runs.insert(text.mid(start, i - start));
            start = -1;
        }
    }
    return runs;
}

QStringList spaceTokens(const QString& text) { return text.split(QLatin1Char(' '), Qt::SkipEmptyParts); }

QString stripPunctuation(const QString& text) { return UnicodeText::trimmed(text, UnicodeText::Trim::punctuation); }

QString lowerLetters(const QString& text) { return Graphemes::letters(lower(text)); }

}  // namespace TextForms
