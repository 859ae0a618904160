#pragma once
// What delivery uses of the word bubble: show the words being learned that a dictation used. Until the
// bubble is built, nothing is shown.
#include <QStringList>

class WordBubbleSeam {
public:
    virtual ~WordBubbleSeam() = default;
    virtual void show(const QStringList& words) { (void)words; }
};
