#pragma once
// What the tool dispatch uses of the highlight tools: Proofread, Crux and the one reading of the
// highlight in front. Until those are built, a pick only reaches the log and nothing is highlighted.
// Other tones for a passage are offered through the controller's `ToneOfferer` (app/fixes/ToneOffers.h),
// which the proofread of a highlight also calls.
#include <QString>
#include <functional>
#include <optional>
#include <utility>

#include "platform/Apps.h"

class HighlightToolsSeam {
public:
    using Grabbed = std::optional<std::pair<QString, std::optional<RunningApp>>>;

    virtual ~HighlightToolsSeam() = default;
    virtual void proofreadSelection() {}
    virtual void cruxSelection() {}
    // The highlighted text and the application in front, or none; `done` may run before this returns.
    virtual void grabSelection(std::function<void(Grabbed)> done) { done(std::nullopt); }
};
