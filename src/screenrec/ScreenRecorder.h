#pragma once
// Records one display or one window, with the microphone as narration and, when chosen, the computer's
// sound, into a movie in the recording's own folder. Counts down before it starts, pauses without
// leaving a gap, and at the end finishes the movie, marks the record and hands it to the guide maker.
// The published state belongs to the event loop's thread; frames and audio arrive on threads of their
// own and reach the movie under one lock.
#include <QObject>
#include <QString>
#include <QUuid>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "core/Clock.h"
#include "platform/ScreenCapture.h"
#include "screenrec/MovieWriter.h"
#include "screenrec/ScreenRecording.h"

class MicrophoneStream;

// What to record: one whole display or one window.
struct RecTarget {
    enum class Kind { display, window };
    Kind kind = Kind::display;
    CaptureDisplay display;
    CaptureWindow window;
    static RecTarget of(const CaptureDisplay& d) { return {Kind::display, d, {}}; }
    static RecTarget of(const CaptureWindow& w) { return {Kind::window, {}, w}; }
};

class ScreenRecorder : public QObject {
    Q_OBJECT
public:
    static ScreenRecorder& shared();
    ScreenRecorder();
    ~ScreenRecorder() override;

    bool isActive() const { return isActive_; }
    bool paused() const { return paused_; }
    int countdown() const { return countdown_; }
    double elapsed() const { return elapsed_; }
    const std::optional<QString>& error() const { return error_; }
    // Whether the computer's sound is being recorded now (the program's own sounds keep quiet then).
    bool recordingSound() const { return recordingSound_; }

    void start(const RecTarget& target, int countdown);
    void togglePause();
    void stop();

    struct Content {
        QList<CaptureDisplay> displays;
        QList<CaptureWindow> windows;  // those that may be recorded
    };
    // What may be recorded now: every display, and the windows of other programs that are on screen,
    // ordinary and larger than 120 × 80; none with `error` when the desktop cannot be read.
    static std::optional<Content> content(QString& error);

    // The movie's pixel size for an area: at most 3000 wide, the height following, both even.
    static QSize pixelSize(double width, double height);
    static int bitRate(QSize pixels);
    // A folder name for `now` that no recording has yet ("…  2" and on when the clock went back).
    static QString folderName(const QDateTime& now, const QString& inside);

    // Hooks the program's windows and sounds answer (none in tests): the start problem toast, the
    // feedback sounds ("Tink", "Pop").
    std::function<void(const QString& title, const QString& detail, bool openSettings)> toast;
    std::function<void(const QString& name)> sound;

    // Frames written by the last recording (benchmarks).
    long long lastFrames() const { return lastFrames_; }

signals:
    void changed();
    // The control panel comes up at a request and goes at the end or a failed start.
    void panelShown();
    void panelHidden();
    // Capture is about to start or has ended: the program's other windows step aside meanwhile.
    void captureStarting();
    void captureEnded();
    // A recording was finished (well or not); its record is up to date.
    void finished(const QUuid& id, bool ok);

private:
    struct Session;
    void wait(const RecTarget& target, quint64 run);
    void begin(const RecTarget& target);
    void failStart(const QString& description);
    void tickNow();
    void capture(Session* s, quint64 run);
    void onFrame(Session* s, const uchar* pixels, int stride, double t);
    void onAudio(Session* s, MovieWriter::Track track, const float* samples, int frames);
    // The capture of recording `run` ended on its own.
    void systemStopped(const QString& why, quint64 run);
    void finish(std::shared_ptr<Session> s, QUuid id, double seconds);

    bool isActive_ = false;
    bool paused_ = false;
    int countdown_ = 0;
    double elapsed_ = 0;
    std::optional<QString> error_;
    bool recordingSound_ = false;

    std::shared_ptr<Session> session_;  // set once capture has started
    std::optional<QUuid> recID_;
    Timer tick_;
    Timer countdownTimer_;
    quint64 run_ = 0;
    double startedAt_ = 0;
    double pausedSecs_ = 0;
    std::optional<double> pauseBegan_;
    long long lastFrames_ = 0;
    std::atomic<int> finishing_{0};  // finishing tasks that will still call back
};
