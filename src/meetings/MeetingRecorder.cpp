/*
 * Runs two capture streams side by side whose buffers meet in handle(), which measures the level,
 * makes the track's file on demand and writes to it. start() opens both sources, publishes the two
 * locations and only then starts the streams; stop() ends the streams before it closes the files
 * and clears the locations. The stream pointers are touched outside the lock, so calls to start()
 * and stop() must not overlap.
 */
#include "meetings/MeetingRecorder.h"

#include <QFile>
#include <cmath>

#include "core/Clock.h"
#include "core/Log.h"
#include "platform/Microphone.h"
#include "platform/SystemAudio.h"

MeetingRecorder::Sources MeetingRecorder::Sources::soundServer() {
    return Sources{[](QString& error) { return Microphone::openDefault(error); },
                   [](QString& error) { return SystemAudio::openDefault(error); }};
}

MeetingRecorder::MeetingRecorder(Sources sources) : sources_(std::move(sources)), lastSound_(Clock::shared().now()) {}

// The sinks hold a bare `this`, so both streams have to be stopped before the members they use are
// destroyed.
MeetingRecorder::~MeetingRecorder() { stop(); }

std::unique_ptr<MicrophoneStream> MeetingRecorder::open(Track track, QString& error) {
    const auto& make = track == Track::me ? sources_.microphone : sources_.system;
    return make ? make(error) : nullptr;
}

MeetingRecorder::Started MeetingRecorder::start(const QString& meURL, const QString& themURL) {
    QString error;
    // This side is opened first because a recording cannot do without it: its failure ends the
    // start before the microphone is asked for.
    std::unique_ptr<MicrophoneStream> them = open(Track::them, error);
    if (!them) return Started{false, error, false};
    QString micError;
    std::unique_ptr<MicrophoneStream> me = open(Track::me, micError);
    if (!me)
        slog(QStringLiteral("meeting: no microphone (") + micError + QStringLiteral("), recording the call alone"));
    {
        std::lock_guard hold(lock_);
        // Set before either stream starts, since handle() makes no file for a track without a
        // location and its samples would be dropped.
        meURL_ = meURL;
        themURL_ = themURL;
        lastSound_ = Clock::shared().now();
    }
    const auto sink = [this](Track track, const MicrophoneInfo& info) {
        // A stream delivers bare samples and a frame count, so each sink carries its track and the
        // format read from info() when it was made.
        return [this, track, channels = info.channels, rate = info.sampleRate](const float* samples, int frames) {
            handle(track, AudioBuffer{samples, frames, channels, rate});
        };
    };
    // Nothing written may stay behind a start that fails: a first buffer may already have made a file.
    const auto fail = [&](Started started) {
        // Moving the local streams into the members lets stop() reach both, including one that
        // already runs. The files are removed only after that, because a buffer still arriving
        // could make one again.
        me_ = std::move(me);
        them_ = std::move(them);
        stop();
        QFile::remove(meURL);
        QFile::remove(themURL);
        return started;
    };
    if (me && !me->start(sink(Track::me, me->info()), micError)) return fail(Started{false, micError, true});
    if (!them->start(sink(Track::them, them->info()), error)) return fail(Started{false, error, false});
    me_ = std::move(me);
    them_ = std::move(them);
    return Started{};
}

void MeetingRecorder::stop() {
    // The streams first, outside the lock: stopping waits for a buffer being handled, which takes it.
    if (me_) me_->stop();
    if (them_) them_->stop();
    me_.reset();
    them_.reset();
    // From here a late handle() finds neither writer nor location, so it makes no new file.
    std::lock_guard hold(lock_);
    meWriter_.reset();  // finishes and closes the file
    themWriter_.reset();
    meURL_.reset();
    themURL_.reset();
}

QDateTime MeetingRecorder::lastSound() const {
    std::lock_guard hold(lock_);
    return lastSound_;
}

float MeetingRecorder::peak(const AudioBuffer& buffer) {
    float top = 0;
    // For 480 frames this looks at 30 samples, at indices 0 to 464.
    for (int i = 0; i < buffer.frames; i += peakStride) top = std::max(top, std::fabs(buffer.at(i, 0)));
    return top;
}

void MeetingRecorder::handle(Track track, const AudioBuffer& buffer) {
    if (!buffer.samples || buffer.channels <= 0 || buffer.sampleRate <= 0) return;
    const float level = peak(buffer);
    std::lock_guard hold(lock_);
    if (level > soundAbove) lastSound_ = Clock::shared().now();
    std::unique_ptr<AudioFile>& writer = track == Track::me ? meWriter_ : themWriter_;
    const std::optional<QString>& url = track == Track::me ? meURL_ : themURL_;
    // A file that cannot be made is tried again at the next buffer; a buffer that cannot be written is lost.
    if (!writer && url) writer = AudioFile::create(*url, AudioFormat{buffer.sampleRate, buffer.channels});
    if (writer) writer->write(buffer);
    // A microphone buffer peaking at 0.3 reports (0.3, -1), a system one (-1, 0.3). The lock is
    // held and not recursive, so the callback must not call lastSound() or stop().
    if (onLevel) onLevel(track == Track::me ? level : -1.0f, track == Track::me ? -1.0f : level);
}
