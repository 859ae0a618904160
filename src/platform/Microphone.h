#pragma once
// The default microphone, recorded through the desktop's sound server. Every open makes a connection of
// its own, so a sound server that was restarted under the running program is found again by the next
// open, and a default input that no longer opens says so.
#include <QString>
#include <functional>
#include <memory>
#include <optional>

// The default input as the sound server describes it.
struct MicrophoneInfo {
    QString name;         // the server's name of the device ("alsa_input.usb-…")
    QString description;  // a name to show
    int sampleRate = 0;   // its own format
    int channels = 0;
    // Tells this device on this run of the server from every other: it changes when the server
    // restarts or the device is replaced.
    QString identity;
};

// One recording of the default input in its own format, as interleaved 32-bit float frames.
class MicrophoneStream {
public:
    using Sink = std::function<void(const float* samples, int frames)>;

    virtual ~MicrophoneStream() = default;  // stops
    virtual const MicrophoneInfo& info() const = 0;
    // Starts delivering audio to `sink`, on the stream's own thread. False with `error` when the device
    // does not open.
    virtual bool start(Sink sink, QString& error) = 0;
    // Stops and waits until `sink` is no longer called. Safe when not started.
    virtual void stop() = 0;
    // The device failed or went away while recording.
    virtual bool lost() const = 0;
};

namespace Microphone {
// The default input now; none with `error` when there is no sound server or no input.
std::optional<MicrophoneInfo> defaultInput(QString& error);
// A stream on the default input, not started yet; none with `error` as above.
std::unique_ptr<MicrophoneStream> openDefault(QString& error);
// A stream of what the computer plays (the default output's monitor), at `rate` Hz in one channel;
// none with `error` when there is no sound server.
std::unique_ptr<MicrophoneStream> openSystemSound(int rate, QString& error);
}  // namespace Microphone
