#pragma once
// The screen words of a dictation run: the scan of the window in front soon after the microphone
// started, its words handed to the live recogniser and to the clean-up's instructions, the overlay that
// shows them, and after typing the words the user actually used, counted in the score with a short
// message. One scan per run; a scan or a message of an older run is dropped by the run's generation.
// Between runs the window in front is scanned whenever another one comes forward, so that a run's
// recogniser has that window's words from its first word on (the run's own scan comes a moment after
// the speech began). Event loop only.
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

    // How often the window in front is looked at (seconds).
    static constexpr double frontCheckEvery = 1.0;
    // Looks at the window in front (called every `frontCheckEvery` while no run records): one that was
    // not the last one looked at is scanned on the accessibility thread, when the feature is on and the
    // window is another application's.
    void checkFront();
    // The last scan of `target`'s window, when it was scanned since it came forward.
    std::optional<MirrorScan> waiting(const std::optional<RunningApp>& target) const;

private:
    void scan(qint64 pid, quint64 window, int generation, std::weak_ptr<LiveTranscriber> live,
              const std::function<bool()>& recording);
    void scanned(const MirrorScan& found, int generation, std::weak_ptr<LiveTranscriber> live,
                 const std::function<bool()>& recording);
    void announce(const QList<MirrorTerm>& used);
    void keep(qint64 pid, quint64 window, const MirrorScan& found);

    // The last scan of a window in front, outside a run or by one.
    struct Front {
        qint64 pid = 0;
        quint64 window = 0;
        MirrorScan scan;
    };

    HUD& hud_;
    std::unique_ptr<MirrorOverlay> overlay_;
    std::optional<MirrorScan> scan_;
    int generation_ = 0;
    Front front_;
    RunningApp lookedAt_;  // the window in front when it was last looked at
    bool frontScanning_ = false;
    double frontSince_ = 0;  // when the scan in flight was asked for
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
