// File transcription of half a minute of speech (real-time factor: CPU seconds per second of audio) and
// the live path's lag at key-up (audio fed at the microphone's pace, then finish()). The speech is
// synthetic (espeak-ng), made once at start-up in a temporary folder.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QProcess>
#include <QTemporaryDir>
#include <chrono>
#include <cstring>
#include <ctime>
#include <thread>

#include "BenchMain.h"
#include "input/LiveTranscriber.h"
#include "input/Transcriber.h"
#include "platform/SpeechRecognizer.h"

namespace {

QTemporaryDir* folder = nullptr;
QString longM4a;  // about 30 s of speech, AAC, 48 kHz stereo
double longSeconds = 0;
std::vector<float> shortSamples;       // about 10 s of speech in sentences, 48 kHz mono
std::vector<float> continuousSamples;  // about 25 s of speech without a pause, 48 kHz mono

const char* const sentences[] = {
    "please send the quarterly report to the finance team before friday",
    "i think we should move the meeting to next tuesday afternoon",
    "the weather today is sunny with a light breeze from the west",
    "can you remind me to call my mother this evening",
    "we need to buy milk bread eggs and some fresh vegetables",
    "the new software update fixes several bugs and improves battery life",
    "let me know if you have any questions about the project",
    "our train leaves at seven thirty so we should get there early",
    "the library will be closed on monday for the public holiday",
    "she said the package would arrive sometime before noon tomorrow",
};

bool run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    return process.waitForFinished(120000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

double cpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// Sentences spoken one after another with short pauses, until `seconds` are filled; a 16 kHz WAV.
QString speech(const QString& name, double seconds) {
    QStringList parts;
    double total = 0;
    for (int i = 0; total < seconds; ++i) {
        const QString raw = folder->filePath(QStringLiteral("%1-%2.wav").arg(name).arg(i));
        if (!run(QStringLiteral("espeak-ng"),
                 {QStringLiteral("-v"), QStringLiteral("en-us"), QStringLiteral("-s"), QStringLiteral("150"),
                  QStringLiteral("-w"), raw, QString::fromLatin1(sentences[i % std::size(sentences)])}))
            return {};
        const QString padded = folder->filePath(QStringLiteral("%1-%2p.wav").arg(name).arg(i));
        if (!run(QStringLiteral("sox"), {raw, QStringLiteral("-r"), QStringLiteral("16000"), QStringLiteral("-c"),
                                         QStringLiteral("1"), QStringLiteral("-b"), QStringLiteral("16"), padded,
                                         QStringLiteral("pad"), QStringLiteral("0"), QStringLiteral("0.7")}))
            return {};
        parts << padded;
        total += QFileInfo(padded).size() / 32000.0;
    }
    const QString out = folder->filePath(name + QStringLiteral(".wav"));
    if (!run(QStringLiteral("sox"), parts + QStringList{out})) return {};
    return out;
}

// `wav` as 48 kHz mono float samples.
std::vector<float> samplesOf(const QString& wav) {
    const QString raw = wav + QStringLiteral(".f32");
    if (!run(QStringLiteral("sox"), {wav, QStringLiteral("-t"), QStringLiteral("f32"), QStringLiteral("-r"),
                                     QStringLiteral("48000"), QStringLiteral("-c"), QStringLiteral("1"), raw}))
        return {};
    QFile file(raw);
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QByteArray bytes = file.readAll();
    std::vector<float> samples(static_cast<std::size_t>(bytes.size()) / sizeof(float));
    std::memcpy(samples.data(), bytes.constData(), samples.size() * sizeof(float));
    return samples;
}

bool makeFixtures() {
    const QString longWav = speech(QStringLiteral("long"), 30);
    const QString shortWav = speech(QStringLiteral("short"), 10);
    if (longWav.isEmpty() || shortWav.isEmpty()) return false;
    longSeconds = (QFileInfo(longWav).size() - 44) / 32000.0;
    longM4a = folder->filePath(QStringLiteral("long.m4a"));
    if (!run(QStringLiteral("ffmpeg"),
             {QStringLiteral("-nostdin"), QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-y"),
              QStringLiteral("-i"), longWav, QStringLiteral("-ar"), QStringLiteral("48000"), QStringLiteral("-ac"),
              QStringLiteral("2"), QStringLiteral("-c:a"), QStringLiteral("aac"), longM4a}))
        return false;
    shortSamples = samplesOf(shortWav);
    if (shortSamples.size() < 48000) return false;
    // The key goes up as the last word ends, not after the trailing pause: the last phrase is still open.
    shortSamples.resize(shortSamples.size() - static_cast<std::size_t>(0.65 * 48000));
    // One long breath: the whole dictation is a single phrase, ended only at key-up.
    QStringList all;
    for (const char* sentence : sentences) all << QString::fromLatin1(sentence);
    const QString continuous = folder->filePath(QStringLiteral("continuous.wav"));
    if (!run(QStringLiteral("espeak-ng"), {QStringLiteral("-v"), QStringLiteral("en-us"), QStringLiteral("-s"),
                                           QStringLiteral("170"), QStringLiteral("-g"), QStringLiteral("0"),
                                           QStringLiteral("-w"), continuous, all.join(QStringLiteral(" and "))}))
        return false;
    continuousSamples = samplesOf(continuous);
    return continuousSamples.size() > 48000;
}

void FileTranscription30s(benchmark::State& state) {
    double cpu = 0;
    int words = 0;
    for (auto _ : state) {
        const double before = cpuSeconds();
        QString error;
        const auto text = Transcriber::transcribe(longM4a, {}, error);
        cpu += cpuSeconds() - before;
        if (!text) {
            state.SkipWithError(error.toUtf8().constData());
            return;
        }
        words = static_cast<int>(text->split(QLatin1Char(' '), Qt::SkipEmptyParts).size());
    }
    state.counters["audio_s"] = longSeconds;
    state.counters["rtf"] = cpu / static_cast<double>(state.iterations()) / longSeconds;
    state.counters["words"] = words;
}
BENCHMARK(FileTranscription30s)->Unit(benchmark::kSecond)->Iterations(3)->UseRealTime();

// Buffers of 2048 frames at 48 kHz arrive every 42.7 ms, as from the microphone; the time finish()
// takes after the last one is the wait the user has at key-up.
void LiveLagAtKeyUp(benchmark::State& state) {
    const std::vector<float>& samples = state.range(0) == 0 ? shortSamples : continuousSamples;
    constexpr std::size_t frames = 2048;
    const auto period = std::chrono::microseconds(static_cast<long>(frames * 1e6 / 48000));
    double lag = 0;
    double worst = 0;
    for (auto _ : state) {
        LiveTranscriber live;
        std::thread starter([&] { live.start({}); });
        auto next = std::chrono::steady_clock::now();
        for (std::size_t at = 0; at < samples.size(); at += frames) {
            const int count = static_cast<int>(std::min(frames, samples.size() - at));
            live.append(AudioBuffer{samples.data() + at, count, 1, 48000});
            next += period;
            std::this_thread::sleep_until(next);
        }
        starter.join();
        QElapsedTimer timer;
        timer.start();
        const auto text = live.finish();
        const double seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
        if (!text) {
            state.SkipWithError("no live text");
            return;
        }
        lag += seconds;
        worst = std::max(worst, seconds);
    }
    state.counters["lag_s"] = lag / static_cast<double>(state.iterations());
    state.counters["worst_lag_s"] = worst;
    state.counters["audio_s"] = static_cast<double>(samples.size()) / 48000.0;
}
// Argument 0: sentences with pauses between them; 1: one long phrase without a pause.
BENCHMARK(LiveLagAtKeyUp)->Arg(0)->Arg(1)->Unit(benchmark::kSecond)->Iterations(2)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    QTemporaryDir dir;
    folder = &dir;
    // Any log line goes to the temporary folder, never to the user's data folder.
    qputenv("XDG_DATA_HOME", QFile::encodeName(dir.path()));
    QCoreApplication app(argc, argv);
    if (!makeFixtures()) {
        fprintf(stderr, "bench_speech: could not make the speech fixtures (espeak-ng, sox, ffmpeg)\n");
        return 1;
    }
    QString error;
    if (!SpeechService::shared().installModel(QStringLiteral("en-US"), error)) {  // load the model once, as at start-up
        fprintf(stderr, "bench_speech: %s\n", error.toUtf8().constData());
        return 1;
    }
    return Bench::run(argc, argv);
}
