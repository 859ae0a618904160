#pragma once
// What delivery uses of the word bubble: show the words being practised that a dictation used, each with
// its use count.
#include <QList>

#include "vocabulary/VocabStore.h"

class WordBubbleSeam {
public:
    virtual ~WordBubbleSeam() = default;
    virtual void show(const QList<WordHit>& hits) { (void)hits; }
};
