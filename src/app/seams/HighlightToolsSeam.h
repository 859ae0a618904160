#pragma once
// What the tool dispatch and the highlight watch use of the highlight tools (Proofread, Crux) and of the
// tone offer on the fix bar. Until those are built, a pick only reaches the log.
#include <QDateTime>
#include <QString>
#include <optional>

#include "platform/Apps.h"

class HighlightToolsSeam {
public:
    virtual ~HighlightToolsSeam() = default;
    virtual void proofreadSelection() {}
    virtual void cruxSelection() {}
    // Offers other tones for `text` on the fix bar, titled `title`; declines by itself where Massage is
    // not allowed. The text counts as pasted long ago: nothing Parlune did not type is deleted by keys.
    virtual void offerTones(const QString& text, const std::optional<RunningApp>& app, const QDateTime& pastedAt,
                            bool selected, const QString& title) {
        (void)text, (void)app, (void)pastedAt, (void)selected, (void)title;
    }
    // The fix bar shows a highlight's Massage offer that still asks.
    virtual bool massageAsking() const { return false; }
};
