#pragma once
// What the tool dispatch uses of the highlight tools (Proofread, Crux). Until those are built, a pick
// only reaches the log. Other tones for a passage are offered through the controller's `ToneOfferer`
// (app/fixes/ToneOffers.h), which the proofread of a highlight also calls.

class HighlightToolsSeam {
public:
    virtual ~HighlightToolsSeam() = default;
    virtual void proofreadSelection() {}
    virtual void cruxSelection() {}
};
