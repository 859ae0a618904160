#pragma once
// A to-do said inside an ordinary dictation ("add milk to my to-do list for Friday", "to-do: renew
// passport", "buy bread, add it to my list"): a fixed word grammar over normalised words, no language
// model. Pure: it reads only the present moment, so it runs on any thread.
#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>
#include <utility>

namespace TodoVoice {
// One dictated word.
struct Tok {
    QString word;               // lower-cased, outer punctuation trimmed, every form of "to-do" as "todo"
    QString raw;                // as dictated ("to do" joined into one token keeps both words)
    bool endsSentence = false;  // the dictated word ended with one of . , ! ? ; :
};

struct Result {
    QString text;  // ready for TodoStore::add
    QString day;   // day key
};

// The to-do and its day when `text` is a to-do command that leaves something to file; none otherwise.
std::optional<Result> parse(const QString& text);
std::optional<Result> parse(const QString& text, const QDateTime& now);

// `text` with a full stop at each of `ends` (offsets where a finished phrase ended) that has no sentence
// mark already: from a recogniser that writes none, a phrase end is the only sentence end there is.
QString withPhraseEnds(const QString& text, const QList<qsizetype>& ends);

// The dictated words as tokens (exposed for tests).
QList<Tok> tokens(const QString& text);
// The day a day phrase names ("tomorrow", "on Friday", "next Monday") and how many words it read.
std::optional<std::pair<QString, int>> dayAt(const QStringList& words, const QDateTime& now);
}  // namespace TodoVoice
