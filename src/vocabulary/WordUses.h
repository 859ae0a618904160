#pragma once
// The uses of the practised words over one archive, each word's counted once when first needed, so that
// the many rows of a long list find their hits without reading the whole archive again for each.
// Holds a copy of the word list and of the archive taken when made; make a new one when either changes.
#include <QDateTime>
#include <QList>
#include <QRegularExpression>
#include <optional>
#include <utility>
#include <vector>

#include "core/Capture.h"
#include "vocabulary/VocabStore.h"

class WordUses {
public:
    WordUses(const QList<LearnWord>& learning, QList<Capture> captures);

    // As VocabStore::hits: the practised words `text` uses, in list order, each counting its earlier
    // uses in the captures of the user's own words dated from the word's adding up to (not including)
    // `time`.
    QList<WordHit> hits(const QString& text, const QDateTime& time);
    // As VocabStore::highlighted: the marks of those hits in `text`.
    QList<WordMark> highlighted(const QString& text, const QDateTime& time);
    // The marks of an archived capture's shown text: none for a capture that does not hold the user's
    // own words.
    QList<WordMark> highlighted(const Capture& capture, const QString& shown);

private:
    struct Word {
        LearnWord learn;
        QString spelling;  // composed
        QRegularExpression pattern;
        // The captures that use the word from its adding on, oldest first: (time, uses up to then).
        std::optional<std::vector<std::pair<qint64, int>>> running;
    };
    int earlier(Word& word, const QDateTime& time);

    QList<Word> words_;
    QList<Capture> captures_;
};
