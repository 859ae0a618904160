#pragma once
// A key sender that sends nothing: it keeps what it was asked to send and lets the test play the
// application in front (onSend runs for every chord, after it is recorded).
#include <functional>

#include "platform/KeySender.h"

class RecordingKeySender final : public KeySender {
public:
    struct Chord {
        quint16 keyCode;
        quint64 flags;
        quint64 tag;
    };
    // Installs itself as the shared sender for its lifetime.
    RecordingKeySender();
    ~RecordingKeySender() override;

    QList<Chord> chords;
    std::function<void(const Chord&)> onSend;

    bool send(quint16 keyCode, quint64 flags = 0, quint64 tag = 0) override;
    bool key(quint16 keyCode, bool down, quint64 tag = 0) override;
    QList<SentKey> sent() const override { return events_; }

private:
    QList<SentKey> events_;
};
