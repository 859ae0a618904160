#pragma once
// The screen words of a dictation run: the scan of the window in front soon after the microphone
// started, its words handed to the live recogniser and to the clean-up's instructions, the overlay that
// shows them, and after typing the words the user actually used, counted in the score with a short
// message. One scan per run; a scan or a message of an older run is dropped by the run's generation.
// Event loop only.
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "correction/Mirror.h"
#include "platform/Apps.h"

class HUD;
class LiveTranscriber;
class MirrorOverlay;

class ScreenWords {
public:
    explicit ScreenWords(HUD& hud);
    ~ScreenWords();

    // A run started recording into `target`. Forgets the last scan and empties the clean-up's screen
    // terms; when the feature is on and the target is another application, scans it on the accessibility
    // thread from the event loop's next turn. `stillRecording` says whether the run is still recording when the scan is done.
    void start(const std::optional<RunningApp>& target, bool targetIsSelf, std::shared_ptr<LiveTranscriber> live,
               std::function<bool()> stillRecording);
    // The live transcript so far.
    void heard(const QString& text);
    // The run's scan for its write-up (kept no longer here); the overlay ends by itself 8 s on.
    std::optional<MirrorScan> take();
    // The run was cancelled: no scan, no terms, the chips gone.
    void cancel();
    // The write-up typed `typedText`: the screen words used in it end the cycle, count in the score and
    // are announced.
    void delivered(const MirrorScan& scan, const QString& typedText);

    MirrorOverlay& overlay() { return *overlay_; }

private:
    void scan(qint64 pid, int generation, std::weak_ptr<LiveTranscriber> live, const std::function<bool()>& recording);
    void scanned(const MirrorScan& found, int generation, std::weak_ptr<LiveTranscriber> live,
                 const std::function<bool()>& recording);
    void announce(const QList<MirrorTerm>& used);

    HUD& hud_;
    std::unique_ptr<MirrorOverlay> overlay_;
    std::optional<MirrorScan> scan_;
    int generation_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
