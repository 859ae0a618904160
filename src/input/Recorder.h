#pragma once
// Records the default microphone for one dictation at a time into a temporary AAC file, and for every
// buffer reports the peak and the loudness and hands the buffer to one listener. One recorder lives for
// the whole run of the program; each dictation calls start() at key-down and stop() at key-up.
//
// Threads: the audio arrives on the microphone stream's own thread. There the buffer is written to the
// file under the lock and the listener is read under it; the listener, onLevel and onRMS are then called
// outside the lock, still on that thread. Each start opens the default input afresh, so a sound server
// restarted while the program runs is recorded from again at the next start.
#include <QString>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "input/AudioBuffer.h"
#include "input/AudioFile.h"

class AudioTap;
class MicrophoneStream;

class Recorder {
public:
    using OnBuffer = std::function<void(const AudioBuffer&)>;
    static constexpr int bufferFrames = 2048;

    struct Levels {
        float peak = 0;
        float rms = 0;
    };
    // The outcome of start(): on failure `error` describes it (the caller logs and shows it).
    struct Started {
        bool ok = true;
        QString error;
        explicit operator bool() const { return ok; }
    };

    Recorder();
    ~Recorder();
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;

    // Begins a new recording into a fresh "parlune-<UUID>.m4a" in folder(). On failure nothing is left
    // behind (no file, no location) and the next start() begins afresh.
    Started start();
    // Ends the recording and hands out its file, or none when nothing was started since the last stop
    // (or when the microphone went away before any audio arrived). The file then belongs to the caller.
    std::optional<QString> stop();

    // Where recordings are made: the data folder's "work" folder, 0700, so that what the user says is
    // theirs alone, and a recording cut short by a crash is found again at the next launch. Empty when
    // it cannot be made.
    static QString folder();
    // Whether `name` is one of the recordings start() makes ("parlune-<UUID>.m4a").
    static bool isRecordingName(const QString& name);

    // The one writer of AAC recordings (the meeting tracks use it too).
    static std::unique_ptr<AudioFile> makeFile(const QString& path, const AudioFormat& format,
                                               QString* error = nullptr);

    // Set once at start-up, before any recording; called on the audio thread.
    std::function<void(float)> onLevel;
    std::function<void(float)> onRMS;

    // The listener of every buffer; read and replaced under the lock.
    void setOnBuffer(OnBuffer fn);
    OnBuffer onBuffer() const;

    // Peak and root-mean-square over every eighth sample of the first channel; none without float samples.
    static std::optional<Levels> measure(const AudioBuffer& buffer);
    // The work done for each captured buffer (the audio thread's entry; also driven by the benchmark).
    void handle(const AudioBuffer& buffer);

    bool recording() const;

private:
    void discard();

    std::unique_ptr<MicrophoneStream> stream_;
    std::unique_ptr<AudioTap> tap_;  // used on the stream's thread while it runs
    mutable std::mutex lock_;
    std::unique_ptr<AudioFile> file_;           // under lock_
    std::shared_ptr<const OnBuffer> onBuffer_;  // under lock_; swapped whole, so reading never allocates
    std::optional<QString> url_;
};
