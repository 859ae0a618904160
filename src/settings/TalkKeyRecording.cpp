#include "settings/TalkKeyRecording.h"

#include <QPointer>
#include <bit>

#include "core/Log.h"
#include "core/Settings.h"
#include "input/Hotkey.h"
#include "input/TalkKey.h"
#include "platform/HotKeys.h"
#include "platform/Keys.h"

const QString TalkKeyRecording::fnRefused = QStringLiteral("Fn can't be heard on this computer. Pick something else.");
const QString TalkKeyRecording::takenRefused =
    QStringLiteral("Another program already uses that shortcut. Pick something else.");
const QString TalkKeyRecording::singleRefused =
    QStringLiteral("One key on its own would get in your way: hold two together, or keys with another key.");

const QList<TalkKeyRecording::Preset>& TalkKeyRecording::presets() {
    static const QList<Preset> rows = [] {
        QList<Preset> out;
        for (const TalkKey& key : TalkKey::presets()) out.append({key.raw(), key.name()});
        return out;
    }();
    return rows;
}

TalkKeyRecording::TalkKeyRecording(QObject* parent) : QObject(parent) {}

TalkKeyRecording::~TalkKeyRecording() {
    if (recording_) Hotkey::setPaused(false);
}

void TalkKeyRecording::start() {
    warning_.reset();
    recording_ = true;
    held_ = kept_ = 0;
    lastCode_ = -1;
    keyed_ = false;
    Hotkey::setPaused(true);
    QPointer<TalkKeyRecording> self(this);
    monitor_ = KeyWatch::shared().watch([self](const KeyEvent& e) {
        if (self) self->event(e);
    });
    emit changed();
}

void TalkKeyRecording::stop() {
    const bool was = recording_;
    monitor_.reset();
    recording_ = false;
    held_ = kept_ = 0;
    if (was) Hotkey::setPaused(false);
    emit changed();
}

void TalkKeyRecording::refuse(const QString& why) {
    warning_ = why;
    held_ = kept_ = 0;
    lastCode_ = -1;
    emit changed();
}

bool TalkKeyRecording::choose(const QString& raw) {
    if (raw == QLatin1String("fn")) {
        refuse(fnRefused);
        return false;
    }
    store(raw);
    return true;
}

void TalkKeyRecording::store(const QString& raw) {
    warning_.reset();
    Settings::shared().set(QStringLiteral("hotkey"), raw);
    slog(QStringLiteral("talk key set: ") + TalkKey(raw).name());
    if (recording_) return stop();
    emit changed();
}

void TalkKeyRecording::event(const KeyEvent& e) {
    if (!recording_ || e.ours || e.repeat) return;
    if (e.modifier()) {
        const quint64 now = e.flags & KeyFlag::Watched;
        held_ = now & KeyFlag::Chord;
        if (keyed_) {
            // The modifiers of a key chord going up make no chord of their own.
            if (now == 0) keyed_ = false;
            emit changed();
            return;
        }
        if (now != 0) {
            if ((now & kept_) == kept_) {
                kept_ = now;
                lastCode_ = e.keyCode;
            }
            emit changed();
            return;
        }
        const quint64 c = kept_;
        const int code = lastCode_;
        kept_ = 0;
        lastCode_ = -1;
        if (c == 0) return;
        if (c == KeyFlag::Option && code == Keys::RightOption) return store(QStringLiteral("rightOption"));
        if (c & KeyFlag::Function) return refuse(fnRefused);
        if (c == (KeyFlag::Shift | KeyFlag::Command)) return store(QStringLiteral("shiftCommand"));
        if (std::popcount(c) == 1) return refuse(singleRefused);
        return store(QStringLiteral("custom|%1|-1|").arg(c));
    }
    if (!e.down) return;
    if (e.keyCode == Keys::Escape) return stop();
    kept_ = 0;
    lastCode_ = -1;
    keyed_ = (e.flags & KeyFlag::Watched) != 0;
    const quint64 m = e.flags & KeyFlag::Chord;
    QString label = TalkKey::label(e);
    label.remove(u'|');
    const bool fKey = label.startsWith(u'F') && label.size() > 1;
    if (m == 0 && !fKey) return;  // keeps recording
    if (e.flags & KeyFlag::Function) return refuse(fnRefused);
    // A key another program has grabbed would never reach us: try the grab and give it straight back.
    const HotKeys::Grab grab = HotKeys::shared().grab(e.keyCode, m, [] {});
    if (!grab.handle) return refuse(takenRefused);
    store(QStringLiteral("custom|%1|%2|%3").arg(m).arg(e.keyCode).arg(label));
}
