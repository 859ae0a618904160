// The work done for every captured buffer on the audio thread: bytes in, the float buffer, the meters,
// the hand-off to the listener and to the panel's mailboxes, and (separately) the AAC encoding.
// Budget: nothing allocated per buffer outside the encoder, and a small fraction of real time.
// Counters: allocs/buffer (must be 0), cpu/audio = CPU seconds spent per second of audio.
#include <benchmark/benchmark.h>

#include <QAudioFormat>
#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>
#include <vector>

#include "BenchMain.h"
#include "input/AudioTap.h"
#include "input/LevelMailbox.h"
#include "input/MicQuality.h"
#include "input/Recorder.h"

namespace {
// Only the thread doing the audio work counts (the recorder's own idle thread starts up meanwhile).
thread_local bool counting = false;
std::atomic<long> allocations{0};
}  // namespace

void* operator new(std::size_t size) {
    if (counting) allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {
constexpr int rate = 48000;

std::vector<char> speechLikeBytes(int frames, int channels) {
    std::vector<float> s(size_t(frames) * size_t(channels));
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            s[size_t(i * channels + c)] = float(0.2 * std::sin(i * 0.05) * std::sin(i * 0.0007));
    std::vector<char> bytes(s.size() * sizeof(float));
    std::memcpy(bytes.data(), s.data(), bytes.size());
    return bytes;
}

QAudioFormat floatFormat(int channels) {
    QAudioFormat f;
    f.setSampleRate(rate);
    f.setChannelCount(channels);
    f.setSampleFormat(QAudioFormat::Float);
    return f;
}

void report(benchmark::State& state, long buffers) {
    const double audioSeconds = double(buffers) * Recorder::bufferFrames / rate;
    // Rate counters divide by the CPU time of the run: audio seconds handled per CPU second. Its
    // inverse is the share of real time spent.
    state.counters["audio_s_per_cpu_s"] = benchmark::Counter(audioSeconds, benchmark::Counter::kIsRate);
    state.counters["allocs/buffer"] = buffers ? double(allocations.load()) / double(buffers) : 0;
}

// Meters and hand-off: what runs for every buffer when no file is open (and, with a file, beside it).
void BM_BufferWork(benchmark::State& state) {
    const int channels = int(state.range(0));
    Recorder recorder;
    LevelMailbox panelLevels;  // what the status panel's level() does with each peak
    MicQuality mic;
    recorder.onLevel = [&](float v) { panelLevels.post(v); };
    recorder.onRMS = [&](float v) { mic.push(v); };
    std::vector<float> copy(size_t(Recorder::bufferFrames) * size_t(channels));
    recorder.setOnBuffer([&](const AudioBuffer& b) {
        // A listener that keeps the samples, as the live transcriber does, into room it already has.
        std::memcpy(copy.data(), b.samples, size_t(b.frames) * size_t(b.channels) * sizeof(float));
    });
    AudioTap tap(floatFormat(channels), Recorder::bufferFrames, [&](const AudioBuffer& b) { recorder.handle(b); });
    // Bytes arrive in reads that do not line up with buffers.
    const std::vector<char> bytes = speechLikeBytes(Recorder::bufferFrames * 4, channels);
    const qint64 readSize = 4096 * channels + 12;
    long buffers = 0;
    allocations = 0;
    counting = true;
    for (auto _ : state) {
        qint64 offset = 0;
        while (offset < qint64(bytes.size())) {
            const qint64 n = std::min<qint64>(readSize, qint64(bytes.size()) - offset);
            tap.take(bytes.data() + offset, n);
            offset += n;
        }
        buffers += 4;
        panelLevels.drain([](float) {});
    }
    counting = false;
    mic.drain();
    report(state, buffers);
    if (allocations.load() != 0) state.SkipWithError("the per-buffer work allocated");
}
BENCHMARK(BM_BufferWork)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// The same with the AAC file open: the encoder's share of the audio thread (allocations are the
// encoder's own packets and are reported, not held to zero).
void BM_BufferWorkWithFile(benchmark::State& state) {
    const int channels = int(state.range(0));
    QTemporaryDir dir;
    Recorder recorder;
    recorder.onLevel = [](float v) { benchmark::DoNotOptimize(v); };
    recorder.onRMS = [](float v) { benchmark::DoNotOptimize(v); };
    const std::vector<char> bytes = speechLikeBytes(Recorder::bufferFrames, channels);
    long buffers = 0;
    int fileNumber = 0;
    std::unique_ptr<AudioFile> file;
    AudioTap tap(floatFormat(channels), Recorder::bufferFrames, [&](const AudioBuffer& b) {
        file->write(b);
        recorder.handle(b);
    });
    allocations = 0;
    for (auto _ : state) {
        if (buffers % 2000 == 0) {
            state.PauseTiming();
            file = Recorder::makeFile(QDir(dir.path()).filePath(QStringLiteral("b%1.m4a").arg(fileNumber++)),
                                      AudioFormat{rate, channels});
            state.ResumeTiming();
        }
        counting = true;
        tap.take(bytes.data(), qint64(bytes.size()));
        counting = false;
        ++buffers;
    }
    file.reset();
    report(state, buffers);
}
BENCHMARK(BM_BufferWorkWithFile)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    return Bench::run(argc, argv);
}
