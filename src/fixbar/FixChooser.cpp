/*
 * Drives the fix bar from the moment it is shown until it fades out. Each show replaces the
 * offers, the callbacks and the massage state, then places and fades in a panel that is built once
 * and kept. Choices pass through a queue that runs one pick at a time, while dial taps collect in
 * a blend that a short timer turns into one massage or one undo. Outcomes come back through
 * callbacks that check a liveness token first, since they may arrive after the bar is destroyed. A
 * generation number keeps a late pick result or delayed hide from changing a newer bar.
 */
#include "fixbar/FixChooser.h"

#include <QCoreApplication>
#include <algorithm>

#include "core/Log.h"
#include "correction/KeepStore.h"
#include "pill/Pill.h"
#include "platform/Apps.h"
#include "platform/Keys.h"

namespace {
// Seconds between a send or click and the question whether the text is still there, so the other
// application has time to react.
constexpr double kCheckDelay = 0.6;
constexpr double kAppPoll = 0.3;
}  // namespace

const QList<FixChooser::DialRow>& FixChooser::dials() {
    static const QList<DialRow> rows{
        {QStringLiteral("Tone"), {Tone::formal, Tone::casual}},
        {QStringLiteral("Warmth"), {Tone::polite, Tone::friendly, Tone::generous, Tone::complimentary}},
        {QStringLiteral("Length"), {Tone::concise, Tone::direct, Tone::flourish}},
    };
    return rows;
}

QString FixChooser::name(const QList<Tone>& blend) {
    QStringList names;
    for (Tone tone : blend) {
        if (tone == Tone::concise)
            names << QStringLiteral("Shorter");
        else if (tone == Tone::flourish)
            names << QStringLiteral("Longer");
        else
            names << tone.label();
    }
    return names.join(QStringLiteral(" + "));
}

FixChooser::FixChooser(PanelFactory factory, QObject* parent) : QObject(parent), factory_(std::move(factory)) {}

// The token goes false before the timers are cancelled, because callbacks already handed to the
// caller can outlive this object and must find it dead.
FixChooser::~FixChooser() {
    *alive_ = false;
    blendWork_.cancel();
    hideWork_.cancel();
    checkWork_.cancel();
    appWatch_.cancel();
}

// The timer body holds the token weakly, so a pending timer neither keeps it alive nor runs `fn`
// on a destroyed bar.
Timer FixChooser::later(double seconds, std::function<void(FixChooser&)> fn) {
    return Clock::shared().after(seconds, [this, alive = std::weak_ptr<bool>(alive_), fn = std::move(fn)] {
        if (auto live = alive.lock(); live && *live) fn(*this);
    });
}

void FixChooser::show(const QList<FixOffer>& offers, Pick pick, Massage massage, Undo undo,
                      const std::optional<QString>& title, bool ask, const QList<Tone>& applied) {
    massageTitle_ = title;
    if (offers.isEmpty() && !massage) return;
    // From here on, a pick started for the earlier bar no longer matches and cannot settle an
    // offer of this one.
    ++generation_;
    offers_ = offers;
    onPick_ = std::move(pick);
    // Drops choices still waiting from the earlier bar. A pick already running is left alone and
    // `pickRunning_` stays set, so new choices wait until it settles.
    picks_.clear();
    // The order decides: without a massage callback there is no row at all, `ask` wins over
    // `applied`, and an applied blend shows as done under its name.
    if (!massage)
        massage_.reset();
    else if (ask)
        massage_ = MassageState::ask();
    else if (!applied.isEmpty())
        massage_ = MassageState::done(name(applied));
    else
        massage_ = MassageState::open();
    blend_ = applied;
    onMassage_ = std::move(massage);
    onUndo_ = std::move(undo);
    if (!panel_ && factory_) panel_ = factory_(*this);
    emit changed();
    layout();
    if (panel_) panel_->fadeIn();
    ++flashes_;
    emit flashed();
    armTimeout();
}

void FixChooser::layout() {
    if (panel_) panel_->place();
}

// Starts the stay again from zero, with a separate length for an asking bar. When the time ends
// under the pointer, another full stay begins instead of a close.
void FixChooser::armTimeout() {
    hideWork_.cancel();
    const bool asking = massage_ && massage_->which == MassageState::Case::ask;
    const double stay = asking ? Pill::num(Pill::Key::askStay, Pill::Default::askStay)
                               : Pill::num(Pill::Key::barStay, Pill::Default::barStay);
    hideWork_ = later(stay, [](FixChooser& self) {
        // Never closes under the pointer.
        if (self.hovering_ || (self.panel_ && self.panel_->pointerOver()))
            self.armTimeout();
        else
            self.closeAll();
    });
}

void FixChooser::setHovering(bool over) {
    if (hovering_ == over) return;
    hovering_ = over;
    emit changed();
}

bool FixChooser::anyWorking() const {
    return std::any_of(offers_.begin(), offers_.end(),
                       [](const FixOffer& o) { return o.state.which == FixOffer::State::Case::working; });
}

bool FixChooser::picking() const { return anyWorking(); }

bool FixChooser::massageWorking() const { return massage_ && massage_->which == MassageState::Case::working; }

void FixChooser::setOffer(const QUuid& id, const FixOffer::State& state) {
    for (FixOffer& offer : offers_)
        if (offer.id == id) offer.state = state;
    emit changed();
}

// Only an open offer can be chosen. It turns to working at once, even while it waits in the queue,
// so a second tap on the same row does nothing.
void FixChooser::choose(const QUuid& id, const std::optional<QString>& option) {
    auto it = std::find_if(offers_.begin(), offers_.end(), [&](const FixOffer& o) { return o.id == id; });
    if (it == offers_.end() || it->state.which != FixOffer::State::Case::open) return;
    it->state = FixOffer::State::working();
    // A kept word is recorded right away, before its turn in the queue comes.
    if (!option) KeepStore::shared().kept(*it);
    emit changed();
    picks_.emplace_back(id, option);
    pickNext();
}

void FixChooser::pickNext() {
    if (pickRunning_ || picks_.empty()) return;
    const auto [id, option] = picks_.front();
    picks_.pop_front();
    startPick(id, option);
}

void FixChooser::startPick(const QUuid& id, const std::optional<QString>& option) {
    auto it = std::find_if(offers_.begin(), offers_.end(), [&](const FixOffer& o) { return o.id == id; });
    // An offer that is gone is skipped, and the queue moves on rather than stopping here.
    if (it == offers_.end()) return pickNext();
    // A copy, because `offers_` can be replaced while the pick is still being carried out.
    const FixOffer offer = *it;
    const int generation = generation_;
    auto settle = [this, alive = std::weak_ptr<bool>(alive_), id, generation](FixOffer::State state) {
        auto live = alive.lock();
        if (!live || !*live) return;
        // Cleared before the generation is compared: a pick from an older bar must still free the
        // queue, or the newer bar's choices would never start.
        pickRunning_ = false;
        // A bar shown again since has other offers; the pick still ran, but nothing here changes.
        if (generation == generation_) {
            setOffer(id, state);
            layout();
            finishIfDone();
        }
        pickNext();
    };
    // Without a callback there is nothing to carry out, so the offer settles as kept.
    if (!onPick_) return settle(FixOffer::State::kept());
    // Set before the call, so an answer given inside `onPick_` itself clears it again in the right
    // order.
    pickRunning_ = true;
    onPick_(offer, option, settle);
}

// Closes early only when each offer is settled and there is no massage row; otherwise the usual
// stay starts over.
void FixChooser::finishIfDone() {
    const bool unsettled = std::any_of(offers_.begin(), offers_.end(), [](const FixOffer& o) {
        return o.state.which == FixOffer::State::Case::open || o.state.which == FixOffer::State::Case::working;
    });
    if (unsettled || massage_) {
        armTimeout();
        return;
    }
    hideWork_.cancel();
    const int generation = generation_;
    hideWork_ = later(Pill::num(Pill::Key::doneClose, Pill::Default::doneClose), [generation](FixChooser& self) {
        if (self.generation_ == generation) self.hide();
    });
}

// Holds at most one tone per dial: with formal set, tapping casual replaces it, and tapping casual
// again leaves that dial empty. Taps are refused while a massage is running.
void FixChooser::toggle(Tone tone) {
    if (massageWorking()) return;
    if (blend_.contains(tone)) {
        blend_.removeAll(tone);
    } else {
        blend_.removeIf([&](Tone t) { return t.dial() == tone.dial(); });
        blend_.append(tone);
    }
    // Sorted by dial, so the same tones give the same blend and name in whatever order they were
    // tapped.
    std::stable_sort(blend_.begin(), blend_.end(), [](Tone a, Tone b) { return int(a.dial()) < int(b.dial()); });
    emit changed();
    // Each tap restarts the wait, so several quick taps lead to one run. The close timer stops
    // meanwhile, or the bar could vanish before the blend is used.
    blendWork_.cancel();
    hideWork_.cancel();
    blendWork_ = later(Pill::num(Pill::Key::dialWait, Pill::Default::dialWait), [](FixChooser& self) {
        // An emptied blend means going back to the original text, not a massage with no tones.
        if (!self.blend_.isEmpty()) {
            self.run(false);
        } else {
            slog(QStringLiteral("massage bar: tapped Back"));
            self.undoMassage();
        }
    });
}

void FixChooser::run(bool again) {
    if (massageWorking() || blend_.isEmpty()) return;
    const QString blendName = name(blend_);
    slog(QStringLiteral("massage bar: ") + blendName + (again ? QStringLiteral(" (again)") : QString()));
    // Set before the callback is called; this state is what blocks further taps, runs and closing
    // on a click or a move until the answer comes.
    massage_ = MassageState::working(blendName);
    emit changed();
    layout();
    hideWork_.cancel();
    auto finished = [this, alive = std::weak_ptr<bool>(alive_), blendName](bool ok) {
        auto live = alive.lock();
        if (!live || !*live) return;
        massage_ = ok ? MassageState::done(blendName) : MassageState::failed();
        emit changed();
        layout();
        armTimeout();
    };
    if (!onMassage_) return finished(false);
    onMassage_(blend_, again, finished);
}

void FixChooser::undoMassage() {
    auto finished = [this, alive = std::weak_ptr<bool>(alive_)](bool ok) {
        auto live = alive.lock();
        if (!live || !*live) return;
        // Only a successful undo clears the blend; after a failure it stays, still describing the
        // text in place.
        if (ok) {
            massage_ = MassageState::open();
            blend_.clear();
        } else {
            massage_ = MassageState::failed();
        }
        emit changed();
        layout();
        armTimeout();
    };
    if (!onUndo_) return finished(false);
    onUndo_(finished);
}

void FixChooser::openDials() {
    massage_ = MassageState::open();
    emit changed();
    layout();
    armTimeout();
}

void FixChooser::watchConversation() {
    watchApps();
    InPlaceFix::setOnOutsideInput([this, alive = std::weak_ptr<bool>(alive_)](const InPlaceFix::OutsideInput& input) {
        if (auto live = alive.lock(); live && *live) onInput(input);
    });
}

void FixChooser::watchApps() {
    if (appWatch_) return;
    // The desktop tells of no activation as such: the application in front is looked at while the bar
    // shows, and a change to a third application counts as the user moving on. The look ends with the
    // bar; the next bar starts it again.
    appWatch_ = Clock::shared().every(kAppPoll, [this, alive = std::weak_ptr<bool>(alive_)] {
        auto live = alive.lock();
        if (!live || !*live) return;
        // Forgetting the last process matters as much as stopping: the next bar's first look then
        // only records who is in front, instead of comparing with an old value.
        if (!showing()) {
            lastFrontPid_ = 0;
            appWatch_.cancel();
            // An empty timer lets the test at the top start a new watch for the next bar.
            appWatch_ = Timer();
            return;
        }
        const std::optional<RunningApp> front = Apps::shared().frontmost();
        const qint64 pid = front ? front->pid : 0;
        // Needs two known processes in a row. With 100 seen before and 200 now, the front changed;
        // after a look that found none (0), the next one only records.
        const bool changedFront = pid != lastFrontPid_ && lastFrontPid_ != 0;
        lastFrontPid_ = pid;
        // Going back to the target application or to this program does not count as moving on.
        if (!front || !changedFront || pid == targetPID || pid == QCoreApplication::applicationPid()) return;
        moveOn(QStringLiteral("switched to ") + (front->name.isEmpty() ? QStringLiteral("another app") : front->name));
    });
}

void FixChooser::onInput(const InPlaceFix::OutsideInput& input) {
    if (!showing()) return;
    using Kind = InPlaceFix::OutsideInput::Kind;
    // With the setting on, a click outside the panel closes without asking whether the text is
    // still there.
    if (input.kind == Kind::leftClick && Pill::on(Pill::Key::closeOnClickAway) && !panel_->pointerOver()) {
        // The zero delay moves the close out of the input callback and onto the timer.
        later(0, [](FixChooser& self) { self.closeOnClick(); });
        return;
    }
    // Return with Shift usually makes a new line rather than sending, so it starts no check.
    if (input.kind == Kind::key && (input.keyCode == Keys::Return || input.keyCode == Keys::KeypadEnter) &&
        !(input.flags & KeyFlag::Shift)) {
        scheduleCheck(QStringLiteral("message sent"));
    } else if (input.kind == Kind::leftClick) {
        scheduleCheck(QStringLiteral("moved to another chat"));
    }
}

// A newer input replaces the waiting check. Only a definite "no" from `stillThere` closes the bar;
// no answer leaves it open.
void FixChooser::scheduleCheck(const QString& reason) {
    checkWork_.cancel();
    checkWork_ = later(kCheckDelay, [reason](FixChooser& self) {
        if (!self.showing() || self.panel_->pointerOver() || !self.stillThere) return;
        const std::optional<bool> there = self.stillThere();
        if (there && !*there) self.moveOn(reason);
    });
}

// Never closes while a pick or massage is working, since its outcome still has to be shown.
void FixChooser::moveOn(const QString& reason) {
    if (!showing() || !Pill::on(Pill::Key::closeOnMoveOn) || anyWorking() || massageWorking()) return;
    slog(QStringLiteral("fix bar closed: ") + reason);
    closeAll();
}

void FixChooser::closeOnClick() {
    // Tested again here because the state may have changed between the click and this call.
    if (!showing() || anyWorking() || massageWorking()) return;
    slog(QStringLiteral("fix bar closed: clicked away"));
    closeAll();
}

// Unlike `hide`, this also reports each open offer to the caller as a choice of none. The answers
// are ignored, so the offers here keep their state.
void FixChooser::closeAll() {
    hide();
    // Words still open were left alone; the caller hears so.
    if (!onPick_) return;
    for (const FixOffer& offer : offers_)
        if (offer.state.which == FixOffer::State::Case::open) onPick_(offer, std::nullopt, [](FixOffer::State) {});
}

// Leaves offers, blend and callbacks in place; `closeAll` reads them after this returns.
void FixChooser::hide() {
    hideWork_.cancel();
    if (panel_ && panel_->visible()) panel_->fadeOut();
}
