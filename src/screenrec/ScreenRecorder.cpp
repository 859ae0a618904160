/*
 * Runs a recording from the request to the finished movie. A start waits until the desktop allows
 * capture, counts down, then opens the sources and a writer; a grabber thread and the sound
 * callbacks feed that writer under the session's lock, while the event loop's thread keeps the
 * published state. Stopping hands the session to a worker, which stops the sources before it
 * finishes the file, then posts the result back to mark the record and begin the guide. A run
 * number, raised at each start and stop, lets late callbacks see that their recording is over.
 */
#include "screenrec/ScreenRecorder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMetaObject>
#include <cmath>

#include "core/Log.h"
#include "core/Settings.h"
#include "core/Uuid.h"
#include "core/Workers.h"
#include "nav/ShotsNav.h"
#include "platform/Microphone.h"
#include "screenrec/RecordingStore.h"
#include "screenrec/TrainingGuide.h"

namespace {
// The spacing capture() aims for, in seconds: 30 frames a second, fewer when grabbing or writing
// is slow.
constexpr double frameInterval = 1.0 / 30;
// Used only to ask for the computer's sound; the writer is set up from what the opened stream
// reports.
constexpr int audioRate = 48000;

// The chooser's switches as stored: the settings file gives a stored Boolean back as its text.
bool withVoice() { return Settings::shared().boolean(QStringLiteral("screenRecVoice"), true); }
// Off unless chosen, while the narration is on by default. begin() reads both switches once, so
// changing them does not affect a recording under way.
bool withSound() { return Settings::shared().boolean(QStringLiteral("screenRecSound"), false); }
}  // namespace

// One recording's capture: its movie, its sources and the timing that keeps pauses out of the movie.
// `lock` guards the writer and the timing; the sources run on threads of their own.
struct ScreenRecorder::Session {
    std::mutex lock;
    // Empty once take() has moved it out, which the frame and sound handlers read as the end of
    // the recording.
    std::unique_ptr<MovieWriter> writer;
    bool sessionStarted = false;
    // Clock time of the first frame, which becomes zero in the movie.
    double firstPTS = 0;
    // Seconds left out of the movie so far, measured from the last frame before a pause to the
    // first one after it.
    double pausedTotal = 0;
    // Stays set after resuming until the next frame arrives; that is how onAudio() knows to keep
    // waiting.
    std::optional<double> pausedAt;
    double lastPTS = 0;
    bool isPaused = false;

    std::unique_ptr<ScreenFrames> frames;
    std::unique_ptr<MicrophoneStream> mic;
    std::unique_ptr<MicrophoneStream> system;
    std::thread grabber;
    // Atomic because the grabber reads it without taking the lock.
    std::atomic<bool> stopping{false};
    QString source;
    QSize pixels;

    // Takes the writer out under the lock, so that nothing more is written once finishing begins.
    std::unique_ptr<MovieWriter> take(bool* started) {
        std::lock_guard<std::mutex> hold(lock);
        if (started) *started = sessionStarted;
        return std::move(writer);
    }
    // Joins the grabber, so the session it uses by bare pointer can be let go afterwards. Call it
    // without holding `lock`: the grabber may need that lock to complete its last frame, and the
    // join would then never return.
    void stopSources() {
        stopping = true;
        if (grabber.joinable()) grabber.join();
        if (mic) mic->stop();
        if (system) system->stop();
    }
};

// Made on first use and never deleted. The first caller may be on another thread, so the object
// moves to the application's thread, where its queued calls then run.
ScreenRecorder& ScreenRecorder::shared() {
    static ScreenRecorder* recorder = [] {
        auto* r = new ScreenRecorder();
        if (QCoreApplication* app = QCoreApplication::instance()) r->moveToThread(app->thread());
        return r;
    }();
    return *recorder;
}

ScreenRecorder::ScreenRecorder() = default;

ScreenRecorder::~ScreenRecorder() {
    // A movie still being finished reports back to this object: wait for it.
    while (finishing_ > 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    tick_.cancel();
    countdownTimer_.cancel();
    // A recording still running is dropped, not finished: the sources stop first, then the movie
    // is cancelled.
    if (session_) {
        session_->stopSources();
        if (auto w = session_->take(nullptr)) w->cancel();
    }
}

// Scales by 3000 / width and cuts each side down to an even number, but not below 2. An area of
// 3840 × 2160 becomes 3000 × 1687.5 and then 3000 × 1686.
QSize ScreenRecorder::pixelSize(double width, double height) {
    if (width > 3000) {
        // Must come before the width is replaced, since it needs the old one.
        height = height * 3000 / width;
        width = 3000;
    }
    const auto even = [](double v) { return std::max(2, int(v) - int(v) % 2); };
    return QSize(even(width), even(height));
}

// Three bits a second for each pixel, with a floor: 1920 × 1080 gives 6,220,800, while 1280 × 720
// would give 2,764,800 and gets 4,000,000.
int ScreenRecorder::bitRate(QSize pixels) { return std::max(4'000'000, pixels.width() * pixels.height() * 3); }

// Looks at the disk, not the index, so a folder without a record still counts as taken. If
// "2026-12-27 20.05.10" exists, the next name is "2026-12-27 20.05.10 2", then "… 3". The folder
// is not made here; begin() does that.
QString ScreenRecorder::folderName(const QDateTime& now, const QString& inside) {
    const QString base = now.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH.mm.ss"));
    const QDir dir(inside);
    QString name = base;
    for (int n = 2; dir.exists(name); ++n) name = base + QStringLiteral(" ") + QString::number(n);
    return name;
}

// Passes the displays through and sifts only the windows. Both size limits are exclusive: a window
// exactly 120 wide is left out.
std::optional<ScreenRecorder::Content> ScreenRecorder::content(QString& error) {
    const std::optional<CaptureContent> all = ScreenCapture::shared().content(error);
    if (!all) return std::nullopt;
    Content out;
    out.displays = all->displays;
    const qint64 own = QCoreApplication::applicationPid();
    for (const CaptureWindow& w : all->windows) {
        if (!w.normal || !w.onScreen || w.frame.width() <= 120 || w.frame.height() <= 80) continue;
        if (w.appName.isEmpty() || (w.pid != 0 && w.pid == own)) continue;
        out.windows.append(w);
    }
    return out;
}

// Ignored while a recording or its countdown is under way. The active flag is set at once, so no
// second request gets in while the desktop is still asking the user.
void ScreenRecorder::start(const RecTarget& target, int countdown) {
    if (isActive_) return;
    error_.reset();
    isActive_ = true;
    paused_ = false;
    elapsed_ = 0;
    // The callbacks keep this number and compare it with `run_`, so an answer or a timer that
    // arrives after a stop does nothing.
    const quint64 run = ++run_;
    countdown_ = std::max(0, countdown);
    emit panelShown();
    emit changed();
    // The desktop may first ask the user what to share (a Wayland desktop does, once): the countdown
    // runs once they have answered, and shows its first number meanwhile.
    ScreenCapture::shared().prepare([this, target, run](const QString& why) {
        if (run != run_ || !isActive_) return;  // stopped meanwhile
        if (!why.isEmpty()) return failStart(why);
        if (countdown_ < 1) {
            begin(target);
            return;
        }
        wait(target, run);
    });
}

// A one-second timer that sets itself again until the count runs out. A countdown of 3 shows 3, 2
// and 1 for a second each, then turns to 0 and begins.
void ScreenRecorder::wait(const RecTarget& target, quint64 run) {
    countdownTimer_ = Clock::shared().after(1.0, [this, target, run] {
        if (run != run_) return;  // stopped (and perhaps started again) meanwhile
        // `run_` alone does not tell of a failed start, since failStart() leaves it unchanged.
        if (!isActive_) {
            countdown_ = 0;
            emit changed();
            return;
        }
        if (countdown_ < 2) {
            countdown_ = 0;
            emit changed();
            begin(target);
            return;
        }
        --countdown_;
        emit changed();
        wait(target, run);
    });
}

// The way out for a start that fails before `session_` is set; it clears the state so that start()
// can be called again. captureEnded is emitted even if captureStarting never was, so listeners
// must accept it on its own.
void ScreenRecorder::failStart(const QString& description) {
    slog(QStringLiteral("screen rec start failed: ") + description);
    error_ = QStringLiteral("Couldn't start recording: ") + description;
    if (toast) toast(QStringLiteral("Couldn't start the screen recording"), description, false);
    isActive_ = false;
    countdown_ = 0;
    emit panelHidden();
    emit captureEnded();
    emit changed();
}

// The order matters: the sources are opened first, because the writer needs their sample rates and
// channels, and they start only once the writer exists. The record is added after every part has
// started, so a failed start leaves no entry in the index.
void ScreenRecorder::begin(const RecTarget& target) {
    QString why;
    // Only tests that the desktop can be read now. The area comes from `target`, as it was when
    // chosen.
    if (!ScreenCapture::shared().content(why)) return failStart(why);
    const bool voice = withVoice(), sound = withSound();
    QRect area;
    quint64 window = 0;
    QString source, appName;
    if (target.kind == RecTarget::Kind::window) {
        area = target.window.frame;
        window = target.window.id;
        QStringList parts;
        if (!target.window.appName.isEmpty()) parts.append(target.window.appName);
        if (!target.window.title.isEmpty()) parts.append(target.window.title);
        // Joined from a list so that an empty name or title leaves no stray separator.
        source = parts.join(QStringLiteral(" \u00b7 "));
        appName = target.window.appName;
    } else {
        area = target.display.frame;
        source = QStringLiteral("Whole screen");
    }
    const QSize pixels = pixelSize(area.width(), area.height());

    ScreenRecording r;
    r.id = Uuid::make();
    // ScreenRecording::hasDefaultTitle() recognises these two forms. Change them together, or the
    // guide's title will no longer replace this one.
    r.title = appName.isEmpty() ? QStringLiteral("Screen recording") : QStringLiteral("Recording in ") + appName;
    r.start = Clock::shared().now();
    r.folder = folderName(r.start, RecordingStore::dir());
    r.video = QStringLiteral("screen.mov");
    if (voice) r.narration = QStringLiteral("narration.m4a");
    r.source = source;
    r.status = RecordingStatus::recording;
    const QString folder = QDir(RecordingStore::dir()).filePath(r.folder);
    if (!QDir().mkpath(folder)) return failStart(QStringLiteral("Couldn't make the folder ") + folder);

    auto s = std::make_shared<Session>();
    s->source = source;
    s->pixels = pixels;
    // A display wider than the movie is grabbed whole and scaled down by the writer.
    const QSize grabbed(area.width() - area.width() % 2, area.height() - area.height() % 2);
    // An odd area loses its last column or row: 1365 × 767 is grabbed as 1364 × 766 from the same
    // top left corner.
    s->frames = ScreenCapture::shared().open(QRect(area.topLeft(), grabbed), window, why);
    if (!s->frames) return failStart(why);
    MovieWriter::Settings settings;
    settings.width = pixels.width();
    settings.height = pixels.height();
    settings.sourceWidth = grabbed.width();
    settings.sourceHeight = grabbed.height();
    settings.bitRate = bitRate(pixels);
    if (voice) {
        s->mic = Microphone::openDefault(why);
        if (!s->mic) return failStart(why);
        // The stream's own figures, because onAudio() hands the samples on unconverted.
        settings.voice = MovieWriter::Audio{s->mic->info().sampleRate, s->mic->info().channels};
    }
    if (sound) {
        s->system = Microphone::openSystemSound(audioRate, why);
        if (!s->system) return failStart(why);
        settings.sound = MovieWriter::Audio{s->system->info().sampleRate, s->system->info().channels};
    }
    s->writer = MovieWriter::create(QDir(folder).filePath(r.video), settings, why);
    if (!s->writer) return failStart(why.isEmpty() ? QStringLiteral("Couldn't write the video file") : why);

    // Must come before the grabber starts, or the first frames could show the program's own
    // windows.
    emit captureStarting();
    // The callbacks hold a bare pointer, not a share of the session. It stays valid because the
    // worker in stop() and the destructor both run stopSources() before they let the session go.
    Session* raw = s.get();
    if (s->mic && !s->mic->start([this, raw](const float* samples,
                                             int frames) { onAudio(raw, MovieWriter::Track::voice, samples, frames); },
                                 why))
        return s->take(nullptr)->cancel(), failStart(why);
    if (s->system &&
        !s->system->start(
            [this, raw](const float* samples, int frames) { onAudio(raw, MovieWriter::Track::sound, samples, frames); },
            why)) {
        // The microphone may already be delivering samples to this session, so it is stopped
        // before the session is dropped.
        s->stopSources();
        return s->take(nullptr)->cancel(), failStart(why);
    }
    const quint64 run = run_;
    // Started last: no failure path follows, so the session cannot be destroyed with a thread
    // still joinable, which would end the program.
    s->grabber = std::thread([this, raw, run] { capture(raw, run); });

    // A grabber that fails at once reports through the event queue, so systemStopped() finds this
    // already set.
    session_ = s;
    recID_ = r.id;
    recordingSound_ = sound;
    RecordingStore::shared().add(r);
    startedAt_ = Clock::shared().monotonic();
    pausedSecs_ = 0;
    pauseBegan_.reset();
    tick_ = Clock::shared().every(0.25, [this] { tickNow(); });
    if (sound && this->sound) {
        // The start sound would be heard in the recording of the computer's sound.
    } else if (this->sound) {
        this->sound(QStringLiteral("Tink"));
    }
    slog(QStringLiteral("screen rec: started %1 %2x%3 voice=%4 sound=%5")
             .arg(source, QString::number(pixels.width()), QString::number(pixels.height()),
                  voice ? QStringLiteral("true") : QStringLiteral("false"),
                  sound ? QStringLiteral("true") : QStringLiteral("false")));
    emit changed();
}

// Time since the start, less the finished pauses and the one still running. Started at 100, paused
// from 110 to 115 and again at 120, it stays at 15 until the recording resumes.
void ScreenRecorder::tickNow() {
    if (!session_) return;
    const double now = Clock::shared().monotonic();
    elapsed_ = (now - startedAt_) - pausedSecs_ - (pauseBegan_ ? now - *pauseBegan_ : 0);
    emit changed();
}

// Runs on the grabber thread. Due times count from `origin`, not from the previous frame, so small
// delays do not add up. If the loop comes round 0.11 s after `origin`, `tick` becomes floor(3.3) +
// 1 = 4, and the next frame is due at 0.133 s.
void ScreenRecorder::capture(Session* s, quint64 run) {
    const double origin = Clock::shared().monotonic();
    long long tick = 0;
    while (!s->stopping) {
        const double due = origin + double(tick) * frameInterval;
        const double now = Clock::shared().monotonic();
        if (now < due) {
            std::this_thread::sleep_for(std::chrono::duration<double>(due - now));
            continue;
        }
        // Frames that came due while the last one was being written are skipped, not queued.
        tick = (long long)std::floor((now - origin) / frameInterval) + 1;
        int stride = 0;
        const uchar* pixels = s->frames->frame(stride);
        if (!pixels) {
            // The recorder's state belongs to the event loop's thread, so the report is queued and
            // this loop simply ends; stopSources() joins the thread later.
            QMetaObject::invokeMethod(
                this, [this, run] { systemStopped(QStringLiteral("the recorded area can no longer be read"), run); },
                Qt::QueuedConnection);
            return;
        }
        onFrame(s, pixels, stride, Clock::shared().monotonic());
    }
}

// Gives a frame its time in the movie: the time since the first frame, less the pauses. With the
// first frame at 50, the last before a pause at 60 and the first after it at 75, `pausedTotal`
// becomes 15, and a frame at 76 is written at 11.
void ScreenRecorder::onFrame(Session* s, const uchar* pixels, int stride, double t) {
    std::lock_guard<std::mutex> hold(s->lock);
    if (!s->writer || !s->writer->writing()) return;
    if (s->isPaused) return;
    // A pause is closed by the next frame and not by resuming, so the gap is measured from frame
    // to frame.
    if (s->pausedAt) {
        s->pausedTotal += t - *s->pausedAt;
        s->pausedAt.reset();
    }
    if (!s->sessionStarted) {
        s->sessionStarted = true;
        s->firstPTS = t;
    }
    s->lastPTS = t;
    s->writer->video(pixels, stride, t - s->firstPTS - s->pausedTotal);
}

// Samples go to the writer without a time. Dropping them here keeps pauses out of the sound, as
// `pausedTotal` does for the picture.
void ScreenRecorder::onAudio(Session* s, MovieWriter::Track track, const float* samples, int frames) {
    std::lock_guard<std::mutex> hold(s->lock);
    if (!s->writer || !s->writer->writing()) return;
    // Sound only after the first frame, never during a pause, nor before the first frame after it.
    if (!s->sessionStarted || s->isPaused || s->pausedAt) return;
    s->writer->audio(track, samples, frames);
}

// Keeps two counts: the session's, in frame times, shapes the movie, while `pauseBegan_` and
// `pausedSecs_` shape the time shown. Does nothing during the countdown, when there is no session
// yet.
void ScreenRecorder::togglePause() {
    if (!isActive_ || !session_) return;
    paused_ = !paused_;
    {
        std::lock_guard<std::mutex> hold(session_->lock);
        session_->isPaused = paused_;
        // Counted from the last frame, not from the request, so the time between the two leaves no
        // hole in the movie.
        if (paused_) session_->pausedAt = session_->lastPTS;
    }
    const double now = Clock::shared().monotonic();
    if (paused_) {
        pauseBegan_ = now;
    } else if (pauseBegan_) {
        pausedSecs_ += now - *pauseBegan_;
        pauseBegan_.reset();
    }
    slog(QStringLiteral("screen rec: ") + (paused_ ? QStringLiteral("paused") : QStringLiteral("resumed")));
    emit changed();
}

// Also ends a countdown. The state is cleared at once, so a new recording can start while the old
// movie is being finished; joining the threads and finishing the file go to a worker, as they
// would hold up the event loop.
void ScreenRecorder::stop() {
    if (!isActive_) return;
    tick_.cancel();
    countdownTimer_.cancel();
    ++run_;
    std::shared_ptr<Session> s = std::move(session_);
    session_.reset();
    const std::optional<QUuid> id = recID_;
    recID_.reset();
    // The value of the last tick. The guide maker replaces it with the movie's own length when
    // that is known.
    const double seconds = elapsed_;
    isActive_ = false;
    paused_ = false;
    countdown_ = 0;
    recordingSound_ = false;
    emit panelHidden();
    emit changed();
    // Stopped before capture began: there is no movie or record to finish.
    if (!s) {
        emit captureEnded();
        return;
    }
    // Raised before the worker starts and lowered after its last report is queued, so the
    // destructor can wait until the worker no longer uses this object.
    ++finishing_;
    Workers::start([this, s, id, seconds] {
        s->stopSources();
        // Played once nothing records any more, so the stop sound is not at the end of the movie's sound.
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (sound) sound(QStringLiteral("Pop"));
            },
            Qt::QueuedConnection);
        bool started = false;
        // Taken only after the sources have stopped, so a frame in hand still reaches the movie.
        std::unique_ptr<MovieWriter> writer = s->take(&started);
        bool ok = false;
        long long frames = 0;
        // Not one frame arrived. The file is dropped, and as `ok` stays false the record is marked
        // failed.
        if (writer && !started) {
            writer->cancel();
        } else if (writer) {
            frames = writer->framesWritten();
            QString why;
            ok = writer->finish(why);
            if (!ok) slog(QStringLiteral("screen rec: writer ") + why);
        }
        QMetaObject::invokeMethod(
            this,
            [this, s, id, seconds, ok, frames] {
                lastFrames_ = frames;
                // A newer recording's capture may run by now: its windows stay aside until it ends.
                if (!session_) emit captureEnded();
                if (!id) return;
                slog(QStringLiteral("screen rec: stopped after %1s, file ok=%2")
                         .arg((long long)seconds)
                         .arg(ok ? QStringLiteral("true") : QStringLiteral("false")));
                RecordingStore::shared().update(*id, [seconds, ok](ScreenRecording& r) {
                    r.seconds = seconds;
                    r.status = ok ? RecordingStatus::making : RecordingStatus::failed;
                });
                emit finished(*id, ok);
                if (!ok) return;
                if (ShotsNav::follow()) {
                    ShotsNav::shared().setOpenRecording(*id);
                    ShotsNav::shared().setPane(Pane::recordings);
                    ShotsNav::shared().postOpenMain();
                }
                // The guide is read from the movie file, so it is made only after the file was
                // finished well.
                TrainingGuide::make(*id);
            },
            Qt::QueuedConnection);
        --finishing_;
    });
}

// Ends like an ordinary stop, so what was captured until then is still finished as a movie.
void ScreenRecorder::systemStopped(const QString& why, quint64 run) {
    slog(QStringLiteral("screen rec stream stopped: ") + why);
    // The report of a recording that was stopped meanwhile must not end a newer one.
    if (isActive_ && run == run_) stop();
}
