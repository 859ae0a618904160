// The recorder on the desktop rig: a real X display with the target program drawing, and the virtual
// microphone of the private sound server playing speech.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>

#include "core/Settings.h"
#include "screenrec/RecordingStore.h"
#include "screenrec/ScreenRecorder.h"
#include "support/AudioRig.h"
#include "support/Desktop.h"
#include "support/TargetApp.h"
#include "support/TestHome.h"
#include "support/WaitFor.h"

namespace {

// The audio codec is that of the last audio track when there are several; a movie without sound
// leaves it empty.
struct Probe {
    QString videoCodec;
    int width = 0, height = 0;
    int audioTracks = 0;
    QString audioCodec;
    double seconds = 0;
    long long frames = 0;
};

// What ffprobe, another program, makes of a movie.
std::optional<Probe> probe(const QString& path) {
    QProcess p;
    // -count_packets makes ffprobe read the whole movie, so the frame count comes from packets
    // really present.
    p.start(QStringLiteral("ffprobe"),
            {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-count_packets"),
             QStringLiteral("-show_entries"),
             QStringLiteral("stream=codec_name,codec_type,width,height,nb_read_packets:format=duration"),
             QStringLiteral("-of"), QStringLiteral("json"), path});
    // No answer within 30 s, or an error from ffprobe, gives an empty result, which the tests
    // assert on before looking at any field.
    if (!p.waitForFinished(30000) || p.exitCode() != 0) return std::nullopt;
    const QJsonObject root = QJsonDocument::fromJson(p.readAllStandardOutput()).object();
    Probe out;
    // ffprobe writes the duration and the packet count as JSON strings but width and height as
    // numbers, hence the different conversions.
    out.seconds = root[QStringLiteral("format")].toObject()[QStringLiteral("duration")].toString().toDouble();
    for (const QJsonValue v : root[QStringLiteral("streams")].toArray()) {
        const QJsonObject s = v.toObject();
        if (s[QStringLiteral("codec_type")] == QStringLiteral("video")) {
            out.videoCodec = s[QStringLiteral("codec_name")].toString();
            out.width = s[QStringLiteral("width")].toInt();
            out.height = s[QStringLiteral("height")].toInt();
            out.frames = s[QStringLiteral("nb_read_packets")].toString().toLongLong();
        } else if (s[QStringLiteral("codec_type")] == QStringLiteral("audio")) {
            ++out.audioTracks;
            out.audioCodec = s[QStringLiteral("codec_name")].toString();
        }
    }
    return out;
}

// The condition is never true, so this runs the event loop for the full time. A plain sleep would
// stop the timers and signals that the recorder lives on.
void serve(double seconds) {
    waitServing([] { return false; }, seconds);
}

// Each test has a recorder of its own but shares the desktop and the sound server. Recordings are
// followed through the shared store, which the recorder adds to and the guide's maker updates
// later.
class ScreenRecorderRig : public HomeTest {
protected:
    void SetUp() override {
        HomeTest::SetUp();
        qputenv("PARLUNE_ENGINE", "apple");  // guides are titled without a model here
        audio = Desktop::current()->audio();
        // A failed assertion here skips the test body, yet TearDown still runs, so TearDown must
        // not rely on the sound server or the speech file.
        ASSERT_TRUE(audio) << qPrintable(Desktop::current()->error());
        ASSERT_TRUE(Desktop::current()->target()) << qPrintable(Desktop::current()->error());
        speech = QDir::temp().filePath(QStringLiteral("speech.wav"));
        ASSERT_TRUE(AudioRig::speak(QStringLiteral("Open the settings page, then click the save button at the bottom."),
                                    speech));
    }
    // The order counts: stop the capture, let the guide's work end, then reset the store that this
    // work reports to. The engine setting is taken back last, as the work may still need it. Tests
    // may therefore end in the middle of a recording.
    void TearDown() override {
        if (recorder.isActive()) recorder.stop();
        waitServing([&] { return !running(); }, 20);
        RecordingStore::resetForTests();
        qunsetenv("PARLUNE_ENGINE");
    }
    bool running() {
        // A recording counts as running until its guide is ready, not just while the screen is
        // captured.
        for (const ScreenRecording& r : RecordingStore::shared().items())
            if (r.status == RecordingStatus::recording || r.status == RecordingStatus::making) return true;
        return false;
    }
    RecTarget screen() {
        QString error;
        const auto content = ScreenRecorder::content(error);
        EXPECT_TRUE(content) << qPrintable(error);
        // When there is no content, or no display in it, an empty display is used, so the test
        // fails on its expectations and does not crash.
        return RecTarget::of(content ? content->displays.value(0) : CaptureDisplay{});
    }
    // Starts a recording at once and waits until capture runs.
    bool startNow(const RecTarget& target) {
        recorder.start(target, 0);
        // The record enters the store once capture has begun, which makes the first entry the sign
        // to wait for. The second check catches a recorder that gave up right after.
        return waitServing([&] { return !RecordingStore::shared().items().isEmpty(); }, 10) && recorder.isActive();
    }
    ScreenRecording stopped() {
        // The spy is set up before the stop, so a signal sent from within stop() is counted too.
        QSignalSpy finished(&recorder, &ScreenRecorder::finished);
        recorder.stop();
        EXPECT_TRUE(waitServing([&] { return !finished.isEmpty(); }, 30));
        // The list has the newest recording first. The signal comes when the movie is closed, so
        // the guide may still be in the making.
        return RecordingStore::shared().items().value(0);
    }
    QString movieOf(const ScreenRecording& r) { return RecordingStore::fileOf(r, r.video).value_or(QString()); }

    AudioRig* audio = nullptr;
    QString speech;
    ScreenRecorder recorder;
};

TEST_F(ScreenRecorderRig, FiveNarratedSecondsOfTheScreenBecomeAMovieAndAGuide) {
    const RecTarget target = screen();
    ASSERT_TRUE(startNow(target));
    // The record is complete while capture is still going on. It names the narration file already,
    // though that file is made later.
    const ScreenRecording started = RecordingStore::shared().items().value(0);
    EXPECT_EQ(started.status, RecordingStatus::recording);
    EXPECT_EQ(started.title, QStringLiteral("Screen recording"));
    EXPECT_EQ(started.source, QStringLiteral("Whole screen"));
    EXPECT_EQ(started.narration, QStringLiteral("narration.m4a"));
    // The speech plays while the recording runs, so the transcript checked at the end has words to
    // come from.
    ASSERT_TRUE(audio->play(speech));
    serve(5);
    const ScreenRecording r = stopped();
    // The movie is ready before the guide, so it can be probed now.
    EXPECT_EQ(r.status, RecordingStatus::making);
    EXPECT_NEAR(r.seconds, 5, 0.5);
    const auto p = probe(movieOf(r));
    ASSERT_TRUE(p);
    EXPECT_EQ(p->videoCodec, QStringLiteral("h264"));
    EXPECT_EQ(p->width, target.display.frame.width());
    EXPECT_EQ(p->height, target.display.frame.height());
    EXPECT_NEAR(p->seconds, 5, 0.6);
    EXPECT_EQ(p->audioTracks, 1);
    EXPECT_EQ(p->audioCodec, QStringLiteral("aac"));
    // 5 * 30 / 3 is 50 frames, a third of the full rate.
    EXPECT_GT(p->frames, 5 * 30 / 3);  // frames keep coming on a loaded machine, if not all thirty a second
    const QStringList started_ = TestHome::logLinesStarting(QStringLiteral("screen rec: started "));
    // The size in the log has to be the one found in the movie, and the whole list is compared, so
    // a second start line would fail as well.
    EXPECT_EQ(started_, (QStringList{QStringLiteral("screen rec: started Whole screen %1x%2 voice=true sound=false")
                                         .arg(p->width)
                                         .arg(p->height)}));
    // The length is the last quarter-second tick's.
    const QStringList stops = TestHome::logLinesStarting(QStringLiteral("screen rec: stopped after "));
    // Asserted, not expected, because the next check reads the first entry. Five seconds lie on
    // the border between two whole numbers, so either is right.
    ASSERT_EQ(stops.size(), 1);
    EXPECT_TRUE(stops[0] == QStringLiteral("screen rec: stopped after 4s, file ok=true") ||
                stops[0] == QStringLiteral("screen rec: stopped after 5s, file ok=true"))
        << qPrintable(stops[0]);

    // The guide follows: the narration is taken out of the movie and heard.
    ASSERT_TRUE(waitServing([&] { return RecordingStore::shared().get(r.id)->status == RecordingStatus::done; }, 90));
    const ScreenRecording guide = *RecordingStore::shared().get(r.id);
    EXPECT_TRUE(QFile::exists(*RecordingStore::fileOf(guide, *guide.narration)));
    EXPECT_FALSE(guide.transcript.isEmpty());
    // An empty list has to end the test here, before its first step is read.
    ASSERT_FALSE(guide.steps.isEmpty());
    EXPECT_TRUE(guide.steps[0].image);
}

TEST_F(ScreenRecorderRig, APauseLeavesNoGap) {
    // Set before the start, so that the recording has neither a narration nor an audio track.
    Settings::shared().set(QStringLiteral("screenRecVoice"), false);
    ASSERT_TRUE(startNow(screen()));
    serve(1.5);
    recorder.togglePause();
    EXPECT_TRUE(recorder.paused());
    // Longer than a quarter-second tick, so a tick still under way at the pause is over before the
    // time is noted.
    serve(0.4);
    const double atPause = recorder.elapsed();
    serve(2.1);
    EXPECT_NEAR(recorder.elapsed(), atPause, 0.01);  // the time stands still
    recorder.togglePause();
    serve(1.5);
    const ScreenRecording r = stopped();
    EXPECT_FALSE(r.narration);
    // 1.5 s before the pause and 1.5 s after it make 3 s. Counting the 2.5 s pause would give 5.5,
    // far outside the tolerance. The movie's own length is checked the same way below, since its
    // timestamps could hold a gap that the record does not show.
    EXPECT_NEAR(r.seconds, 3, 0.5);
    const auto p = probe(movieOf(r));
    ASSERT_TRUE(p);
    EXPECT_EQ(p->audioTracks, 0);
    EXPECT_NEAR(p->seconds, 3, 0.5);
    EXPECT_EQ(TestHome::logLinesStarting(QStringLiteral("screen rec: paused")).size(), 1);
    EXPECT_EQ(TestHome::logLinesStarting(QStringLiteral("screen rec: resumed")).size(), 1);
}

TEST_F(ScreenRecorderRig, AMovieCutShortStillPlays) {
    ASSERT_TRUE(startNow(screen()));
    serve(3.5);
    // What a crash would leave: the file as it is on disk now, mid-recording.
    const ScreenRecording r = RecordingStore::shared().items().value(0);
    const QString copy = QDir::temp().filePath(QStringLiteral("cut-short.mov"));
    // The recorder is still writing while the copy is made, and nothing has closed the movie.
    // TearDown stops the recording later.
    ASSERT_TRUE(QFile::copy(movieOf(r), copy));
    const auto p = probe(copy);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->videoCodec, QStringLiteral("h264"));
    // Less than the 3.5 s recorded, since the newest part may not have reached the disk yet.
    EXPECT_GT(p->seconds, 1.5);
    EXPECT_GT(p->frames, 10);
}

TEST_F(ScreenRecorderRig, OneWindowAndTheComputersSound) {
    // The voice setting is left alone, so its track and the sound's are both expected in the
    // movie.
    Settings::shared().set(QStringLiteral("screenRecSound"), true);
    QString error;
    const auto content = ScreenRecorder::content(error);
    ASSERT_TRUE(content) << qPrintable(error);
    ASSERT_FALSE(content->windows.isEmpty());
    // Very small windows and those without an application name are not offered as targets.
    for (const CaptureWindow& w : content->windows) {
        EXPECT_GT(w.frame.width(), 120);
        EXPECT_GT(w.frame.height(), 80);
        EXPECT_FALSE(w.appName.isEmpty());
    }
    const CaptureWindow w = content->windows.first();
    ASSERT_TRUE(startNow(RecTarget::of(w)));
    const ScreenRecording started = RecordingStore::shared().items().value(0);
    EXPECT_EQ(started.title, QStringLiteral("Recording in ") + w.appName);
    EXPECT_TRUE(started.source.startsWith(w.appName));
    serve(2);
    const ScreenRecording r = stopped();
    const auto p = probe(movieOf(r));
    ASSERT_TRUE(p);
    // The size is worked out from the window's frame by pixelSize(), as the movie need not have
    // exactly the frame's own size.
    const QSize pixels = ScreenRecorder::pixelSize(w.frame.width(), w.frame.height());
    EXPECT_EQ(p->width, pixels.width());
    EXPECT_EQ(p->height, pixels.height());
    EXPECT_EQ(p->audioTracks, 2);  // the narration, then the computer's sound
}

TEST_F(ScreenRecorderRig, AStopDuringTheCountdownMakesNothing) {
    // Set up before the start, so that it counts the signal over the whole countdown.
    QSignalSpy panel(&recorder, &ScreenRecorder::panelHidden);
    recorder.start(screen(), 3);
    EXPECT_EQ(recorder.countdown(), 3);
    EXPECT_TRUE(recorder.isActive());
    recorder.start(screen(), 3);  // ignored while active
    // 1.2 s is enough for one step of the countdown, from 3 to 2, and leaves 0.8 s before the
    // next.
    serve(1.2);
    EXPECT_EQ(recorder.countdown(), 2);
    recorder.togglePause();  // nothing to pause yet
    EXPECT_FALSE(recorder.paused());
    recorder.stop();
    // The stop takes effect at once: these checks run without serving the event loop in between.
    EXPECT_EQ(recorder.countdown(), 0);
    EXPECT_FALSE(recorder.isActive());
    EXPECT_EQ(panel.size(), 1);
    // 1.8 s of the countdown were left, so after 2.5 s a countdown that had gone on would have
    // begun a recording.
    serve(2.5);
    EXPECT_TRUE(RecordingStore::shared().items().isEmpty());
    // No folder may be left behind either, as it would belong to no record.
    EXPECT_TRUE(QDir(RecordingStore::dir()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());
}

}  // namespace
