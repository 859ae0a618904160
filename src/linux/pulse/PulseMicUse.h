#pragma once
// The microphone in use, through the sound server's list of recording streams (source outputs). A
// connection of its own, on a thread of its own, follows the server's change events and keeps the
// answer ready, so asking never waits; a server that goes away is looked for again every few seconds.
#include <QString>
#include <QtGlobal>
#include <atomic>
#include <memory>

#include "platform/MicUse.h"

class PulseMicUse final : public MicUse {
public:
    // One recording stream as the server lists it.
    struct Stream {
        QString source;             // the name of the device it records from
        bool fromMonitor = false;   // that device is a sink's monitor (what the computer plays)
        bool ownedByClient = true;  // false for the server's own streams (a module's loopback, echo canceller)
        qint64 pid = 0;             // the recording program's process; 0 when it does not say
        bool corked = false;        // paused: it holds the device without taking sound
    };
    // Whether `stream` is another program using the microphone: it takes sound from the default input
    // (`defaultSource`, a real device, not a monitor), belongs to a client, and is not this process's own.
    static bool counts(const Stream& stream, const QString& defaultSource, qint64 ownPid);

    PulseMicUse();
    ~PulseMicUse() override;
    PulseMicUse(const PulseMicUse&) = delete;
    PulseMicUse& operator=(const PulseMicUse&) = delete;

    // Starts watching on the first call; false until the server's first answer.
    bool inUse() override;
    // Starts watching on the first call too.
    quint64 changes() override;

private:
    // Starts the watch once; false when there is no loop to watch from.
    bool watching();

    struct Watch;
    std::unique_ptr<Watch> watch_;
};
