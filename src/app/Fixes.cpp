#include "app/Fixes.h"

#include "app/AppDelegate.h"
#include "app/StatusColors.h"
#include "app/fixes/FixHandlers.h"
#include "app/fixes/SpokenEdits.h"
#include "core/CaptureStore.h"
#include "core/WordStore.h"
#include "input/ui/HUD.h"
#include "look/Theme.h"
#include "pill/Pill.h"
#include "platform/Accessibility.h"

Fixes::Fixes(AppDelegate& app) : app_(app) {}
Fixes::~Fixes() = default;

void Fixes::attach(DictationSteps& steps) {
    steps_ = &steps;
    FixChooser* chooser = app_.seams().fixer->chooser();
    const ModelWork model = ModelWork::real(&context_);
    auto lastPaste = [this]() { return steps_->lastPasteAt(); };
    if (chooser)
        handlers_ = std::make_unique<FixHandlers>(
            *chooser, static_cast<RunHost&>(*this), CaptureStore::shared(), WordStore::shared(),
            FixHandlers::Services{[this] { return app_.run().state() == RunState::State::idle; },
                                  [] { return Accessibility::shared().trusted(); }, lastPaste, model});
    if (chooser)
        tones_ =
            std::make_unique<ToneOffers>(*chooser, static_cast<RunHost&>(*this), WordStore::shared(),
                                         ToneOffers::Services{[] { return Accessibility::shared().trusted(); }, model});
    edits_ = std::make_unique<SpokenEdits>(
        steps.recent(),
        SpokenEdits::Host{[this](std::optional<int> job) { app_.done(job); },
                          [this](const QString& text, Tint tint, bool sweeping, bool massaging) {
                              show(text, tint, sweeping, massaging);
                          },
                          [this](double after) { hide(after); }, lastPaste},
        chooser, CaptureStore::shared(), WordStore::shared(), model);
    steps.onEditLast = [this](const VoiceCommand::LastEdit& edit, const std::optional<RunningApp>& app, int job) {
        editLast(edit, app, job);
    };
    steps.onFixBar = [this](const FixBarInputs& in) {
        if (handlers_) handlers_->show(in);
    };
}

void Fixes::editLast(const VoiceCommand::LastEdit& edit, const std::optional<RunningApp>& app, std::optional<int> job) {
    if (edits_) edits_->editLast(edit, app, job);
}

void Fixes::offerTones(const QString& text, const std::optional<RunningApp>& app, const QDateTime& pastedAt,
                       bool selected, const QString& title) {
    if (tones_) tones_->offerTones(text, app, pastedAt, selected, title);
}

bool Fixes::massageAsking() const { return tones_ && tones_->massageAsking(); }

int Fixes::job() const { return app_.run().job(); }
void Fixes::done(int job) { app_.done(job); }

void Fixes::show(const QString& text, Tint tint, bool sweeping, bool massaging) {
    const QColor color = tint == Tint::ring     ? Theme::ringNS()
                         : tint == Tint::orange ? StatusColors::orange()
                                                : StatusColors::grey();
    app_.hud().show(text, color, sweeping, massaging);
}

void Fixes::hide(double after) { app_.hud().hide(after); }
