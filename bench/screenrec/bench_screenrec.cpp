// Sustained recording of a 1920 × 1080 display at 30 frames a second (on a private Xvfb), and the trim
// of a ten-minute movie without re-encoding.
// Counters: frames/s = frames written per second of recording (≈ 30), cpu/frame = CPU milliseconds
// spent per frame written; trim = wall seconds for cutting eight minutes out of ten.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <memory>

#include "core/Settings.h"
#include "screenrec/MovieFile.h"
#include "screenrec/RecordingStore.h"
#include "screenrec/ScreenRecorder.h"

namespace {

double cpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

void serve(double seconds) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < qint64(seconds * 1000)) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
}

void BM_Record1080p(benchmark::State& state) {
    Settings::shared().set(QStringLiteral("screenRecVoice"), false);
    Settings::shared().set(QStringLiteral("screenRecSound"), false);
    ScreenRecorder recorder;
    QString error;
    const auto content = ScreenRecorder::content(error);
    if (!content || content->displays.isEmpty()) {
        state.SkipWithError(qPrintable(QStringLiteral("no display: ") + error));
        return;
    }
    for (auto _ : state) {
        const double cpu = cpuSeconds();
        recorder.start(RecTarget::of(content->displays.first()), 0);
        serve(10);
        const double seconds = recorder.elapsed();
        recorder.stop();
        QElapsedTimer wait;
        wait.start();
        while (recorder.lastFrames() == 0 && wait.elapsed() < 30000) serve(0.05);
        const double used = cpuSeconds() - cpu;
        state.counters["frames/s"] = double(recorder.lastFrames()) / std::max(seconds, 0.001);
        state.counters["frames"] = double(recorder.lastFrames());
        state.counters["cpu/frame ms"] = 1000 * used / std::max<double>(1, double(recorder.lastFrames()));
    }
}
BENCHMARK(BM_Record1080p)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

void BM_TrimTenMinutes(benchmark::State& state) {
    QTemporaryDir dir;
    const QString movie = QDir(dir.path()).filePath(QStringLiteral("long.mov"));
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"), {QStringLiteral("-hide_banner"),
                                            QStringLiteral("-loglevel"),
                                            QStringLiteral("error"),
                                            QStringLiteral("-f"),
                                            QStringLiteral("lavfi"),
                                            QStringLiteral("-i"),
                                            QStringLiteral("testsrc=size=1280x720:rate=30"),
                                            QStringLiteral("-f"),
                                            QStringLiteral("lavfi"),
                                            QStringLiteral("-i"),
                                            QStringLiteral("sine=sample_rate=48000"),
                                            QStringLiteral("-t"),
                                            QStringLiteral("600"),
                                            QStringLiteral("-c:v"),
                                            QStringLiteral("libx264"),
                                            QStringLiteral("-preset"),
                                            QStringLiteral("ultrafast"),
                                            QStringLiteral("-g"),
                                            QStringLiteral("60"),
                                            QStringLiteral("-c:a"),
                                            QStringLiteral("aac"),
                                            movie});
    if (!ffmpeg.waitForFinished(600000) || ffmpeg.exitCode() != 0) {
        state.SkipWithError("ffmpeg could not make the movie");
        return;
    }
    for (auto _ : state) {
        const QString out = QDir(dir.path()).filePath(QStringLiteral("cut.mov"));
        QFile::remove(out);
        QString error;
        if (!MovieFile::copySpan(movie, out, 60, 540, error)) state.SkipWithError(qPrintable(error));
    }
}
BENCHMARK(BM_TrimTenMinutes)->Iterations(3)->Unit(benchmark::kSecond)->UseRealTime();

// A private X server of the size measured, for the whole run.
std::unique_ptr<QProcess> startX(QString& display) {
    auto x = std::make_unique<QProcess>();
    x->setProcessChannelMode(QProcess::SeparateChannels);
    x->start(QStringLiteral("Xvfb"),
             {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"), QStringLiteral("0"),
              QStringLiteral("1920x1080x24"), QStringLiteral("-nolisten"), QStringLiteral("tcp")});
    if (!x->waitForStarted(10000) || !x->waitForReadyRead(10000)) return nullptr;
    display = QStringLiteral(":") + QString::fromLatin1(x->readLine()).trimmed();
    return x;
}

}  // namespace

int main(int argc, char** argv) {
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", QDir(home.path()).filePath(QStringLiteral("data")).toUtf8());
    qputenv("XDG_CONFIG_HOME", QDir(home.path()).filePath(QStringLiteral("config")).toUtf8());
    QString display;
    std::unique_ptr<QProcess> x = startX(display);
    if (x) qputenv("DISPLAY", display.toUtf8());
    qputenv("QT_QPA_PLATFORM", "xcb");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (x) {
        x->terminate();
        x->waitForFinished(5000);
    }
    return 0;
}
