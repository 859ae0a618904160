#pragma once
// The word bubble in the controller's slot, kept from start to quit.
#include "app/seams/WordBubbleSeam.h"
#include "vocabulary/ui/WordBubble.h"

class WordBubbleSlot final : public WordBubbleSeam {
public:
    void show(const QList<WordHit>& hits) override { bubble_.show(hits); }

private:
    WordBubble bubble_;
};
