#pragma once
// Records both sides of a call at once as two AAC files: the default microphone (the user, "You") and
// what the computer plays (everyone else, "Them"). Each track's file is made at its first buffer, in that
// buffer's format, so a side that never delivers audio leaves no file. While it runs it reports a live
// level per side and remembers when either side last held a sound. One recorder per meeting.
//
// Threads: each side's audio arrives on its stream's own thread. Both files, their locations and the time
// of the last sound are guarded by one lock; the level report is made under it and must not block.
#include <QDateTime>
#include <QString>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "input/AudioBuffer.h"
#include "input/AudioFile.h"

class MicrophoneStream;

class MeetingRecorder {
public:
    enum class Track { me, them };
    // Where each side's audio comes from; the sound server's by default, doubles in tests.
    struct Sources {
        std::function<std::unique_ptr<MicrophoneStream>(QString& error)> microphone;
        std::function<std::unique_ptr<MicrophoneStream>(QString& error)> system;
        static Sources soundServer();
    };
    // The outcome of start(); `refusedMicrophone` tells a microphone that is there but would not open.
    struct Started {
        bool ok = true;
        QString error;
        bool refusedMicrophone = false;
        explicit operator bool() const { return ok; }
    };
    static constexpr float soundAbove = 0.02f;  // a buffer peak above this is a sound
    static constexpr int peakStride = 16;       // the peak looks at every 16th sample only

    explicit MeetingRecorder(Sources sources = Sources::soundServer());
    ~MeetingRecorder();  // stops
    MeetingRecorder(const MeetingRecorder&) = delete;
    MeetingRecorder& operator=(const MeetingRecorder&) = delete;

    // The level report (microphone peak, system-audio peak); the side with no new value gives -1.
    // Set before start(); called on the streams' threads.
    std::function<void(float me, float them)> onLevel;

    // Starts capture into the two locations. Fails, with nothing written, when what the computer plays
    // cannot be recorded (no sound server, no output) or the microphone is there but refuses to open; a
    // computer without any microphone records the other side alone.
    Started start(const QString& meURL, const QString& themURL);
    // Stops capture and closes both files. Safe after a failed start and more than once.
    void stop();
    QDateTime lastSound() const;

    // One buffer of one side: the streams' entry, also driven directly by tests and benchmarks.
    void handle(Track track, const AudioBuffer& buffer);
    // The largest magnitude among samples 0, 16, 32, ... of the first channel; 0 for an empty buffer.
    static float peak(const AudioBuffer& buffer);

private:
    std::unique_ptr<MicrophoneStream> open(Track track, QString& error);

    Sources sources_;
    std::unique_ptr<MicrophoneStream> me_;
    std::unique_ptr<MicrophoneStream> them_;
    mutable std::mutex lock_;
    std::unique_ptr<AudioFile> meWriter_;    // under lock_
    std::unique_ptr<AudioFile> themWriter_;  // under lock_
    std::optional<QString> meURL_;           // under lock_
    std::optional<QString> themURL_;         // under lock_
    QDateTime lastSound_;                    // under lock_
};
