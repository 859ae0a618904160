#include "pill/RightCommand.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <memory>

#include "core/Clock.h"
#include "core/Log.h"
#include "pill/ToolKeys.h"
#include "platform/Keys.h"

namespace {
std::unique_ptr<RightCommand>& slot() {
    static std::unique_ptr<RightCommand> one;
    return one;
}

// Modifier flags with exactly one bit set.
bool single(quint64 v) { return v != 0 && (v & (v - 1)) == 0; }
}  // namespace

RightCommand& RightCommand::shared() {
    auto& one = slot();
    if (!one) one.reset(new RightCommand);
    return *one;
}

void RightCommand::resetForTests() { slot().reset(); }

bool RightCommand::install() {
    if (keys_) return watching_;
    watching_ = KeyWatch::shared().available();
    keys_ = KeyWatch::shared().watch([this](const KeyEvent& event) { onKey(event); });
    pointer_ = PointerWatch::shared().watch([this](const PointerEvent& event) {
        if (event.down) keyed();
    });
    if (!watching_) slog(QStringLiteral("tool keys: couldn't watch keys (no X11 session)"));
    return watching_;
}

void RightCommand::set(const QMap<quint16, QString>& map, std::function<void(const QString&)> run) {
    map_ = map;
    run_ = std::move(run);
    const bool watching = install();
    taken_.clear();
    for (auto it = map.constBegin(); it != map.constEnd(); ++it)
        if (auto handle = KeyWatch::shared().swallow(it.key(), KeyFlag::Command)) taken_.push_back(std::move(handle));
    // Set again at every change of a shortcut or a tool switch: logged when what it watches changes.
    const QString line =
        QStringLiteral(
            "tool keys: double-tap Shift opens the pill, then a letter · %1 right-Super shortcuts · watching %2")
            .arg(map.size())
            .arg(watching ? QStringLiteral("true") : QStringLiteral("false"));
    if (line != logged_) slog(line);
    logged_ = line;
}

void RightCommand::takeLetters(const QList<quint16>& codes) {
    letters_.clear();
    if (paused) return;
    for (quint16 code : codes)
        for (quint64 mods : {quint64(0), KeyFlag::Shift})
            if (auto handle = KeyWatch::shared().swallow(code, mods)) letters_.push_back(std::move(handle));
}

void RightCommand::onKey(const KeyEvent& event) {
    // This program's own keystrokes (a paste) are not the user's taps.
    if (event.ours) return;
    if (event.modifier()) {
        if (event.down)
            heldModifiers_.insert(event.keyCode);
        else
            heldModifiers_.remove(event.keyCode);
        flags(event.flags & KeyFlag::Watched);
        return;
    }
    if (!event.down) return;
    // One stream serves both the taking and the watching here, so the two counts agree unless
    // events are lost between them.
    ++seenTap_;
    ++seenGlobal_;
    selfCheck();
    if (paused) {
        keyed();
        return;
    }
    const quint64 held = event.flags & KeyFlag::Chord;
    if (!event.repeat && !(held & (KeyFlag::Control | KeyFlag::Option | KeyFlag::Command)) && trayLetter &&
        trayLetter(event.keyCode)) {
        slog(QStringLiteral("pill letter %1: picked").arg(event.keyCode));
        return;  // taken from the application in front: it spoils no chord
    }
    const bool rightAlone = held == KeyFlag::Command && heldModifiers_.contains(Keys::RightCommand) &&
                            !heldModifiers_.contains(Keys::Command);
    if (rightAlone && map_.contains(event.keyCode)) {
        if (!event.repeat) {
            const QString id = map_.value(event.keyCode);
            // After this event's handling, as a queued call.
            Clock::shared().after(0, [self = std::weak_ptr<RightCommand*>(self_), id] {
                if (auto me = self.lock(); me && (*me)->run_) (*me)->run_(id);
            });
        }
        return;
    }
    keyed();
}

void RightCommand::flags(quint64 m) {
    Clock& clock = Clock::shared();
    if (m != 0) {
        if (!comboAt_) {
            comboAt_ = clock.monotonic();
            combo_ = m;
            dirty_ = false;
        } else {
            combo_ |= m;
        }
        return;
    }
    if (!comboAt_) return;
    const double started = *comboAt_;
    comboAt_.reset();
    const double now = clock.monotonic();
    if (now - started >= chordLimit || dirty_ || paused) {
        lastSingle_.reset();
        return;
    }
    const quint64 v = combo_ & KeyFlag::Chord;
    if (v == 0) {
        lastSingle_.reset();
        return;
    }
    auto fire = [this](const char* kind, const QString& id) {
        slog(QString::fromLatin1(kind) + ToolKeys::label(id).value_or(QString()) + QStringLiteral(": ") + id);
        if (run_) run_(id);
    };
    if (!single(v)) {
        lastSingle_.reset();
        if (v & KeyFlag::Shift) return;  // chords with Shift never fire
        for (const ToolKeys::Chord& c : ToolKeys::chords())
            if (c.mods == v) {
                fire("tap ", c.id);
                break;
            }
        return;
    }
    if (trayModifier && trayModifier(v)) {
        lastSingle_.reset();
        return;
    }
    if (lastSingle_ && lastSingle_->flag == v && now - lastSingle_->at < doubleLimit) {
        lastSingle_.reset();
        for (const ToolKeys::Chord& c : ToolKeys::doubles())
            if (c.mods == v) {
                fire("double-tap ", c.id);
                break;
            }
        return;
    }
    lastSingle_ = Single{v, now};
}

void RightCommand::keyed() {
    if (comboAt_) dirty_ = true;
    lastSingle_.reset();
}

void RightCommand::selfCheck() {
    if (reported_ || seenGlobal_ < 20) return;
    reported_ = true;
    slog(QStringLiteral("tool keys self-check: %1 of %2 key presses reached the watcher")
             .arg(seenTap_)
             .arg(seenGlobal_));
}
