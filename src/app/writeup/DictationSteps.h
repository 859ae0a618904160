#pragma once
// The write-up's steps on the event loop: the reports that end a run, typing a command's result or a
// shortcut, and delivering a dictation into the application it was meant for (or onto the clipboard and
// into the archive when it cannot be typed), with the recent holds later spoken edits read. Every step
// knows its run number: a superseded run types nothing.
#include <QDateTime>
#include <QList>
#include <QUuid>
#include <functional>

#include "app/writeup/RunHost.h"
#include "app/writeup/WriteUpSteps.h"
#include "vocabulary/VocabStore.h"

class CaptureStore;

// One text typed into an application.
struct RecentHold {
    TextBoxRef box;
    qint64 app = 0;  // the process typed into
    QUuid id;        // the capture
    QDateTime at;
};

class DictationSteps final : public WriteUpSteps {
public:
    static constexpr int maxRecent = 8;

    DictationSteps(RunHost& host, CaptureStore& captures);

    // Tools of subsystems not built yet; each does nothing until set.
    std::function<void(const QString& selection, const std::optional<RunningApp>& app)> onCrux;
    std::function<void(const QString& selection, const std::optional<RunningApp>& app, const QString& spoken)>
        onProofread;
    std::function<void(const VoiceCommand::LastEdit& edit, const std::optional<RunningApp>& app, int job)> onEditLast;
    // A dictation was typed into its application (the run has ended; its paste time is recorded).
    std::function<void(const DeliveryInputs& delivery)> onTyped;
    // Shows a typed dictation's fix bar (its text is in place by then).
    std::function<void(const FixBarInputs& in)> onFixBar;
    std::function<void(const QString& text, const QString& day)> addTodo;
    // The screen words a typed dictation used.
    std::function<void(const MirrorScan& scan, const QString& typed)> onScreenWords;
    // The notepad of to-dos takes a dictation made into it (true when it did).
    std::function<bool(const QString& text)> todoPadTake;
    // Shows the words being practised that a delivered dictation used (the word bubble).
    std::function<void(const QList<WordHit>& hits)> showWords;
    // Hands the text to the first-run "Try it" box; false when no such box is shown.
    std::function<bool(const QString& text)> tryIt;

    const QList<RecentHold>& recent() const { return recent_; }
    QList<RecentHold>& recent() { return recent_; }
    std::optional<QDateTime> lastPasteAt() const { return lastPasteAt_; }
    // Something else Parlune typed (a proofread's correction) went in at `at`.
    void notePaste(const QDateTime& at) { lastPasteAt_ = at; }

    // WriteUpSteps, on the event loop.
    void showIfCurrent(int job, const QString& text, Tint tint, bool sweeping, bool massaging) override;
    void nothingHeard(int job) override;
    void notTranscribed(int job, bool kept) override;
    void wordTaught(int job, const QString& word) override;
    void todoAdded(int job, const QString& text, const QString& day) override;
    void editLast(int job, const VoiceCommand::LastEdit& edit, const std::optional<RunningApp>& app) override;
    bool trusted() override;
    void copySelected(std::function<void(std::optional<QString>)> done) override;
    void crux(int job, const QString& selection, const std::optional<RunningApp>& app) override;
    void proofread(int job, const QString& selection, const std::optional<RunningApp>& app,
                   const QString& spoken) override;
    void commandResult(int job, const std::optional<RunningApp>& app, const QString& selection,
                       const QString& result) override;
    void commandFailed(int job, const QString& selection) override;
    void shortcut(int job, const std::optional<RunningApp>& app, bool targetIsSelf, const Snippet& snippet) override;
    bool deliver(const DeliveryInputs& delivery) override;
    bool inPasswordField(const std::optional<RunningApp>& app, bool targetIsSelf) override;
    void notTypedIntoPassword(int job, const QString& text, const std::optional<RunningApp>& app) override;
    void screenWordsTyped(int job, const MirrorScan& scan, const QString& typed) override;
    void fixBar(const FixBarInputs& in) override;

    // The label of a to-do's day: "Today", else the weekday's full name (today's when unreadable).
    static QString dayLabel(const QString& day, const QDate& today);

private:
    void report(int job, const QString& text, Tint tint = Tint::grey, double hideAfter = 1.6);
    // Copies the text, marks the capture not typed and tells the user why.
    bool keepUntyped(const DeliveryInputs& delivery, const QString& reason, const QString& logWhat,
                     const QString& message);
    void remember(const DeliveryInputs& delivery);
    void wordsUsed(const DeliveryInputs& delivery);
    void activate(const std::optional<RunningApp>& app);

    RunHost& host_;
    CaptureStore& captures_;
    QList<RecentHold> recent_;
    std::optional<QDateTime> lastPasteAt_;
    int pastedJob_ = 0;                       // the last run whose text went in
    std::optional<FixBarInputs> waitingBar_;  // a fix bar that came before its run's paste
};
