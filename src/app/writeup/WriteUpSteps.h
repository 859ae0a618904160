#pragma once
// The few steps by which a write-up, running on a worker thread, reaches the controller: status texts,
// the reports that end a run, typing, and the tools of later subsystems. Each carries the run number, so
// the controller can tell a current run from a superseded one. The controller's implementation runs each
// step on the event loop (`OnMainThread` hops there); tests record them.
#include <QString>
#include <functional>
#include <optional>

#include "app/writeup/FixOffers.h"
#include "app/writeup/WriteUpInputs.h"
#include "cleanup/SnippetStore.h"
#include "cleanup/VoiceCommand.h"

enum class Tint { grey, orange, ring };

class WriteUpSteps {
public:
    virtual ~WriteUpSteps() = default;

    // A status text, shown only while `job` is the current run.
    virtual void showIfCurrent(int job, const QString& text, Tint tint, bool sweeping, bool massaging) = 0;
    // Ends the run: nothing was heard.
    virtual void nothingHeard(int job) = 0;
    // Ends the run: the recording could not be transcribed (`kept`: it is in the archive).
    virtual void notTranscribed(int job, bool kept) = 0;
    // Ends the run: a word was taught by voice.
    virtual void wordTaught(int job, const QString& word) = 0;
    // Ends the run: a to-do was said (`day` as yyyy-MM-dd).
    virtual void todoAdded(int job, const QString& text, const QString& day) = 0;
    // An edit of the text dictated last, only while `job` is current.
    virtual void editLast(int job, const VoiceCommand::LastEdit& edit, const std::optional<RunningApp>& app) = 0;
    // Whether the accessibility service can be used (asked when the command check needs it).
    virtual bool trusted() = 0;
    // The target's highlight, copied with the copy shortcut; `done` gets none when nothing was copied.
    // `done` may never come when the program quits meanwhile: see quitting().
    virtual void copySelected(std::function<void(std::optional<QString>)> done) = 0;
    // The program is quitting: nothing the event loop was to do comes any more, so waiting for it ends.
    virtual bool quitting() { return false; }
    // Crux or proofread of the highlight, only while `job` is current (the run ends first).
    virtual void crux(int job, const QString& selection, const std::optional<RunningApp>& app) = 0;
    virtual void proofread(int job, const QString& selection, const std::optional<RunningApp>& app,
                           const QString& spoken) = 0;
    // The result of a spoken instruction, typed over the highlight it was made from.
    virtual void commandResult(int job, const std::optional<RunningApp>& app, const QString& selection,
                               const QString& result) = 0;
    // Ends the run: the instruction gave nothing.
    virtual void commandFailed(int job, const QString& selection) = 0;
    // A dictation that was one whole voice shortcut.
    virtual void shortcut(int job, const std::optional<RunningApp>& app, bool targetIsSelf, const Snippet& snippet) = 0;
    // Types a written-up dictation; true when typing by paste was scheduled.
    virtual bool deliver(const DeliveryInputs& delivery) = 0;
    // Whether the focus in `app` is now in a password field. Nothing said there is run as a command or
    // kept (archive, history, word counts, vocabulary), and nothing is typed there.
    virtual bool inPasswordField(const std::optional<RunningApp>& app, bool targetIsSelf) {
        Q_UNUSED(app);
        Q_UNUSED(targetIsSelf);
        return false;
    }
    // Ends the run whose focus went into a password field: `text` goes onto the clipboard only.
    virtual void notTypedIntoPassword(int job, const QString& text, const std::optional<RunningApp>& app) {
        Q_UNUSED(job);
        Q_UNUSED(text);
        Q_UNUSED(app);
    }
    // The dictation typed `typed` into another application: the words of the run's screen scan it used
    // end the overlay's cycle and count in the score.
    virtual void screenWordsTyped(int job, const MirrorScan& scan, const QString& typed) {
        Q_UNUSED(job);
        Q_UNUSED(scan);
        Q_UNUSED(typed);
    }
    // The fix bar step of a typed dictation: its offers and the Massage dials, shown once the text is in
    // place, only while the run is current and nothing else is running.
    virtual void fixBar(const FixBarInputs& in) { Q_UNUSED(in); }
};
