#pragma once
// Changing what was just dictated by saying so: scratch it, scratch everything recent, drop its last
// sentence, make it a list, or give it a tone. Works on the recent holds the delivery recorded (texts
// typed into the application in front within the last 10 minutes), changes each in place in that
// application, and lets the archive follow; nothing is deleted from the archive. Event loop only.
#include <QDateTime>
#include <QList>
#include <functional>
#include <memory>
#include <optional>

#include "app/fixes/ModelWork.h"
#include "app/writeup/DictationSteps.h"
#include "cleanup/VoiceCommand.h"
#include "correction/InPlaceFix.h"

class CaptureStore;
class FixChooser;
class WordStore;

class SpokenEdits {
public:
    struct Host {
        std::function<void(std::optional<int> job)> done;
        std::function<void(const QString& text, Tint tint, bool sweeping, bool massaging)> show;
        std::function<void(double after)> hide;
        std::function<std::optional<QDateTime>()> lastPaste;
    };
    SpokenEdits(QList<RecentHold>& recent, Host host, FixChooser* fixer, CaptureStore& captures, WordStore& words,
                ModelWork model);

    // Carries out `edit` on the texts recently typed into `app`; `job` is the dictation that said it (none
    // from the tray). `finished` (optional) runs once the final message is up.
    void editLast(const VoiceCommand::LastEdit& edit, const std::optional<RunningApp>& app, std::optional<int> job,
                  std::function<void()> finished = nullptr);

    // "scratch", "tone(formal)": how an edit is named in log lines.
    static QString name(const VoiceCommand::LastEdit& edit);
    // The text without its last sentence; none when that sentence cannot be found.
    static std::optional<QString> withoutLastSentence(const QString& text);

private:
    struct Run;
    void next(const std::shared_ptr<Run>& run);
    void apply(const std::shared_ptr<Run>& run, const RecentHold& hold, const QString& text, const QString& fresh);
    void end(const std::shared_ptr<Run>& run);

    QList<RecentHold>& recent_;
    Host host_;
    FixChooser* fixer_;
    CaptureStore& captures_;
    WordStore& words_;
    ModelWork model_;
};
