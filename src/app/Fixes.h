#pragma once
// The controller's part in fixing typed text: after a dictation is typed, its possibly misheard words go
// on the fix bar with their handlers; a spoken edit of the last text changes what was typed. Event loop
// only.
#include <QObject>
#include <memory>
#include <optional>

#include "app/fixes/ToneOffers.h"
#include "app/writeup/DictationSteps.h"
#include "cleanup/VoiceCommand.h"

class AppDelegate;
class FixHandlers;
class SpokenEdits;

class Fixes final : public ToneOfferer, private RunHost {
public:
    explicit Fixes(AppDelegate& app);
    ~Fixes() override;

    // Joins the delivery's steps: their typed dictations and spoken edits come here.
    void attach(DictationSteps& steps);

    void editLast(const VoiceCommand::LastEdit& edit, const std::optional<RunningApp>& app, std::optional<int> job);

    // ToneOfferer: nothing without the program's fix bar.
    void offerTones(const QString& text, const std::optional<RunningApp>& app, const QDateTime& pastedAt, bool selected,
                    const QString& title) override;
    bool massageAsking() const override;

private:
    // RunHost
    int job() const override;
    void done(int job) override;
    void show(const QString& text, Tint tint, bool sweeping, bool massaging) override;
    void hide(double after) override;

    AppDelegate& app_;
    DictationSteps* steps_ = nullptr;
    QObject context_;
    std::unique_ptr<FixHandlers> handlers_;
    std::unique_ptr<SpokenEdits> edits_;
    std::unique_ptr<ToneOffers> tones_;
};
