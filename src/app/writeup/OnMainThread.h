#pragma once
// The write-up's steps as seen from its worker thread: each call runs the event loop's implementation
// there and waits for it (a call made on the event loop's thread runs at once).
#include "app/writeup/WriteUpSteps.h"

class OnMainThread final : public WriteUpSteps {
public:
    explicit OnMainThread(WriteUpSteps& steps) : steps_(steps) {}

    void showIfCurrent(int job, const QString& text, Tint tint, bool sweeping, bool massaging) override;
    void nothingHeard(int job) override;
    void notTranscribed(int job, bool kept) override;
    void wordTaught(int job, const QString& word) override;
    void todoAdded(int job, const QString& text, const QString& day) override;
    void editLast(int job, const VoiceCommand::LastEdit& edit, const std::optional<RunningApp>& app) override;
    bool trusted() override;
    void copySelected(std::function<void(std::optional<QString>)> done) override;
    bool quitting() override;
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

    // Runs `work` on the event loop's thread and waits for it. Once the program is quitting nothing more
    // runs there and the call returns at once.
    static void run(const std::function<void()>& work);
    // The program is quitting (event loop only): write-ups still running reach nothing any more.
    static void stop();

private:
    WriteUpSteps& steps_;
};
