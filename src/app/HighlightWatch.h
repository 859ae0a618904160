#pragma once
// Noticing text the user highlights in another application: after a left-button release or a key
// released with Shift held (a Shift+arrow selection), 0.45 s after the last of a burst, the highlight
// of the application in front is read; a long one nudges the corner pill with the tool that fits, and
// one of 8 words or more in a text box gets a Massage offer on the fix bar. Event loop only.
#include <QSet>
#include <QString>
#include <functional>
#include <optional>

#include "core/Clock.h"
#include "platform/Apps.h"
#include "platform/KeyWatch.h"
#include "platform/PointerWatch.h"

class DockPill;
class FixBarSeam;
class ToneOfferer;

class HighlightWatch {
public:
    struct Parts {
        std::function<bool()> idle;  // no dictation is recording or being written up
        DockPill& pill;
        FixBarSeam& fixer;
        ToneOfferer& tones;
        QString& lastOffered;  // shared with the tray's Massage tool
    };
    explicit HighlightWatch(Parts parts);
    ~HighlightWatch();

    // Installs the watch once.
    void watchHighlights();
    void checkHighlight();
    void gotHighlight(const std::optional<QString>& text, const RunningApp& app);

    static constexpr double debounce = 0.45;

private:
    void event();

    Parts parts_;
    KeyWatch::Handle keys_;
    PointerWatch::Handle pointer_;
    Timer selCheck_;
    QSet<quint16> shifted_;  // keys down that went down with Shift held
    std::shared_ptr<HighlightWatch*> self_ = std::make_shared<HighlightWatch*>(this);
};
