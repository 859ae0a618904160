#include "support/RecordingKeySender.h"

#include "core/Clock.h"

RecordingKeySender::RecordingKeySender() { KeySender::setShared(this); }

RecordingKeySender::~RecordingKeySender() { KeySender::setShared(nullptr); }

bool RecordingKeySender::send(quint16 keyCode, quint64 flags, quint64 tag) {
    const double now = Clock::shared().monotonic();
    events_.append(SentKey{keyCode, true, flags, tag, now});
    events_.append(SentKey{keyCode, false, flags, tag, now});
    chords.append(Chord{keyCode, flags, tag});
    if (onSend) onSend(chords.back());
    return true;
}

bool RecordingKeySender::key(quint16 keyCode, bool down, quint64 tag) {
    events_.append(SentKey{keyCode, down, 0, tag, Clock::shared().monotonic()});
    return true;
}
