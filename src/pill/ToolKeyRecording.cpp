/*
 * Turns key events into one shortcut string and hands it on to storage. start() pauses the other
 * listeners and watches the keyboard, event() builds a candidate from what it hears, finish()
 * tests it, and save() writes it and ends the recording through stop(). A refused candidate goes
 * to warn() instead, which leaves the recorder listening for another try. Both stop() and the
 * destructor announce the shortcuts again, since start() took every tool's hot key away.
 */
#include "pill/ToolKeyRecording.h"

#include <QPointer>
#include <bit>

#include "core/AppNotices.h"
#include "core/Log.h"
#include "core/Settings.h"
#include "input/Hotkey.h"
#include "input/TalkKey.h"
#include "pill/RightCommand.h"
#include "pill/ToolKeys.h"
#include "platform/Keys.h"
#include "hotkeys/GlobalShortcut.h"

const QString ToolKeyRecording::holdModifier =
    QStringLiteral("Hold Ctrl, Alt or Super with the key, or use keys on their own.");
const QString ToolKeyRecording::oneKey =
    QStringLiteral("One key on its own: tap it twice quickly, or press two keys together.");
const QString ToolKeyRecording::talkKey = QStringLiteral("That's your talk key. Pick something else.");
const QString ToolKeyRecording::withShift =
    QStringLiteral("Keys tapped together can't include Shift: the pill never hears them. Use Ctrl, Alt or Super.");

namespace {
// How long after a lone tap the recorder says it needs a second one.
constexpr double reminderAfter = 0.65;
// The watchers resume this long after a recorder stops, so the keys just let go start nothing.
constexpr double resumeAfter = 0.3;
}  // namespace

ToolKeyRecording::ToolKeyRecording(QString id, QObject* parent) : QObject(parent), id_(std::move(id)) {
    reload();
    connect(&AppNotices::shared(), &AppNotices::parluneToolKeysChanged, this, &ToolKeyRecording::reload);
}

QString ToolKeyRecording::clashText(const QString& keeper) {
    return keeper + QStringLiteral(" has the same shortcut and keeps it. Pick something else.");
}

// Undoes start() when the recorder goes while still listening, but emits nothing. The delayed
// resume captures no pointer to the recorder, so it can run after the object is gone.
ToolKeyRecording::~ToolKeyRecording() {
    singleWork_.cancel();
    if (recording_) {
        monitor_.reset();
        ToolKeys::announce();
        Clock::shared().after(resumeAfter, [] {
            Hotkey::setPaused(false);
            RightCommand::shared().paused = false;
        });
    }
}

void ToolKeyRecording::reload() {
    const QString now = ToolKeys::raw(id_);
    const std::optional<QString> keeper = ToolKeys::keptBy(id_);
    const std::optional<QString> clash = keeper ? std::optional(clashText(*keeper)) : std::nullopt;
    // Without this test each announcement would emit changed() even when this tool's string and
    // clash are as before.
    if (now == raw_ && clash == clash_) return;
    raw_ = now;
    clash_ = clash;
    emit changed();
}

void ToolKeyRecording::start() {
    warning_.reset();
    recording_ = true;
    held_ = 0;
    combo_ = 0;
    pendingSingle_.reset();
    Hotkey::setPaused(true);
    RightCommand::shared().paused = true;
    // Every tool's hot key goes until the shortcuts are registered again, so pressing one reaches us.
    for (qsizetype i = 0; i < ToolKeys::all().size(); ++i)
        GlobalShortcut::unregister(ToolKeys::firstHotKey + quint32(i));
    QPointer<ToolKeyRecording> self(this);
    monitor_ = KeyWatch::shared().watch([self](const KeyEvent& e) {
        if (self) self->event(e);
    });
    emit changed();
}

void ToolKeyRecording::stop() {
    if (monitor_) monitor_.reset();
    singleWork_.cancel();
    pendingSingle_.reset();
    recording_ = false;
    held_ = 0;
    ToolKeys::announce();
    Clock::shared().after(resumeAfter, [] {
        Hotkey::setPaused(false);
        RightCommand::shared().paused = false;
    });
    emit changed();
}

void ToolKeyRecording::warn(const QString& text) {
    warning_ = text;
    emit changed();
}

void ToolKeyRecording::event(const KeyEvent& e) {
    if (!recording_ || e.repeat || e.ours) return;
    const quint64 m = e.flags & KeyFlag::Chord;
    if (e.modifier()) {
        held_ = m;
        emit changed();
        // Modifiers gather in combo_ until the last one is let go. Ctrl down, Alt down, Ctrl up,
        // Alt up leaves both in combo_ when m reaches 0, so the order of release does not matter.
        if (m != 0) {
            combo_ |= m;
            return;
        }
        const quint64 c = combo_;
        combo_ = 0;
        if (c == 0) return;
        if (std::popcount(c) >= 2) return finish(QStringLiteral("tap|") + QString::number(c));
        const double now = Clock::shared().monotonic();
        // The same limit the tap watcher keeps, so a double tap stored here always fires.
        if (pendingSingle_ && pendingSingle_->flag == c && now - pendingSingle_->at < RightCommand::doubleLimit) {
            singleWork_.cancel();
            pendingSingle_.reset();
            return finish(QStringLiteral("twice|") + QString::number(c));
        }
        // A first tap, or a tap of a different modifier: Ctrl then Alt leaves only Alt waiting,
        // with a fresh reminder timer.
        pendingSingle_ = Single{c, now};
        singleWork_.cancel();
        QPointer<ToolKeyRecording> self(this);
        singleWork_ = Clock::shared().after(reminderAfter, [self] {
            if (!self || !self->pendingSingle_) return;
            self->pendingSingle_.reset();
            self->warn(oneKey);
        });
        return;
    }
    if (!e.down) return;
    // An ordinary key makes this a key combination, so letting go of the modifiers afterwards must
    // not count as tapping them.
    combo_ = 0;
    const bool strong = m & (KeyFlag::Control | KeyFlag::Option | KeyFlag::Command);
    // Tested before the modifiers are, so Escape ends the recording whatever is held with it and
    // can never be recorded.
    if (e.keyCode == Keys::Escape) return stop();
    if ((e.keyCode == Keys::Delete || e.keyCode == Keys::ForwardDelete) && m == 0) return save({});
    if (!strong) return warn(holdModifier);
    QString label = TalkKey::label(e);
    // The label is the last field of a string split at "|", so a bar inside it would add a field.
    label.remove(u'|');
    finish(QStringLiteral("custom|%1|%2|%3").arg(m).arg(e.keyCode).arg(label));
}

void ToolKeyRecording::finish(const QString& raw) {
    const TalkKey talk = TalkKey::stored();
    const auto parsed = ToolKeys::parse(raw);
    // Only a talk key made of modifiers alone can equal a tapped chord, hence the test for no key
    // code.
    if (parsed && parsed->kind == QLatin1String("tap") && !talk.keyCode() && parsed->mods == talk.mods())
        return warn(talkKey);
    if (!ToolKeys::storable(raw)) return warn(withShift);
    // Every tool a shortcut can fire, as registered: two tools on the same keys would both want them.
    const std::optional<QString> keys = ToolKeys::keysOf(raw);
    for (const ToolKeys::Def& d : ToolKeys::all()) {
        if (d.id == id_) continue;
        const QString other = ToolKeys::raw(d.id);
        if (other == raw || (keys && ToolKeys::keysOf(other) == keys))
            return warn(QStringLiteral("That's already ") + d.name + QStringLiteral("."));
    }
    save(raw);
}

void ToolKeyRecording::save(const QString& raw) {
    // raw_ and the setting have to change before stop(): its announcement makes listeners read the
    // settings, and reload() then finds raw_ already up to date.
    raw_ = raw;
    Settings::shared().set(QStringLiteral("toolKey.") + id_, raw);
    warning_.reset();
    slog(QStringLiteral("shortcut set: ") + id_ + QStringLiteral(" = ") +
         (raw.isEmpty() ? QStringLiteral("none") : ToolKeys::written(raw)));
    stop();
}
