// Key-down to the first microphone buffer while the application in front answers every accessibility
// question only at the time-out (0.5 s each): the microphone starts first and the context reads follow,
// so the user's first words are recorded however slow the application is. Budget: 100 ms. Needs the
// tests' private sound server (PulseAudio with a virtual microphone); the run with argument 0 gives the
// sound server's own delay to its first block, which the reads must not add to.
//
// The rig's microphone is the monitor of a virtual output. Left without a reader, that output renders
// ahead and sleeps up to two seconds, and a recording that starts then waits for it to wake; a real
// microphone's clock keeps running. So a second stream, started the way the recorder starts its own,
// reads from the rig's microphone across each key-down and keeps that clock going at the recorder's
// own pace.
#include <benchmark/benchmark.h>

#include <QFile>
#include <QThread>
#include <atomic>
#include <chrono>

#include "app/writeup/RunContext.h"
#include "input/Recorder.h"
#include "platform/Microphone.h"
#include "support/AudioRig.h"
#include "support/ScriptedAccessibility.h"
#include "support/ScriptedApps.h"

namespace {

// Every question about the focused element takes the whole time-out before it is answered.
class SlowAccessibility final : public Accessibility {
public:
    SlowAccessibility() { Accessibility::setShared(this); }
    ~SlowAccessibility() override { Accessibility::setShared(nullptr); }
    bool trusted() override { return true; }
    AxFocus focused(qint64) override {
        QThread::msleep(500);
        return {AxFocus::Status::Found, box};
    }
    bool hasFocusedWindow(qint64) override { return true; }
    AxRef systemFocused() override {
        QThread::msleep(500);
        return box;
    }
    void setTimeout(double) override {}

    std::shared_ptr<ScriptedElement> box = ScriptedElement::make(AxRole::TextArea, QStringLiteral("Dear Sam, "));
};

// One sound server for the whole program: the media layer keeps the first one's devices.
AudioRig& rig() {
    static AudioRig rig;
    return rig;
}

void KeyDownToFirstBuffer(benchmark::State& state) {
    if (!rig().start()) {
        state.SkipWithError(qPrintable("no sound server: " + rig().error()));
        return;
    }
    {
        ScriptedApps apps;
        apps.front = RunningApp{4242, QStringLiteral("Editor"), QStringLiteral("Editor"), 1};
        SlowAccessibility accessibility;
        Recorder recorder;
        // The sound server's first streams are slower to deliver: not what a user meets at a key-down.
        for (int i = 0; i < 3; ++i) {
            std::atomic<bool> arrived{false};
            recorder.setOnBuffer([&](const AudioBuffer&) { arrived = true; });
            if (!recorder.start()) break;
            while (!arrived) QThread::msleep(1);
            recorder.setOnBuffer({});
            if (const std::optional<QString> file = recorder.stop()) QFile::remove(*file);
        }
        QObject receiver;    // the reads answer on its event loop, which the benchmark does not wait for
        double startMs = 0;  // of which the start itself: finding the input, the file, the stream
        for (auto _ : state) {
            QString error;
            std::unique_ptr<MicrophoneStream> clock = Microphone::openDefault(error);
            std::atomic<bool> ticking{false};
            if (!clock || !clock->start([&](const float*, int) { ticking = true; }, error)) {
                state.SkipWithError(qPrintable("the rig's microphone did not start: " + error));
                break;
            }
            while (!ticking) QThread::msleep(1);
            using Clock = std::chrono::steady_clock;
            std::atomic<long long> first{0};
            const auto down = Clock::now();
            recorder.setOnBuffer([&](const AudioBuffer&) {
                long long none = 0;
                first.compare_exchange_strong(none, (Clock::now() - down).count());
            });
            if (!recorder.start()) {
                state.SkipWithError("the microphone did not start");
                break;
            }
            startMs += std::chrono::duration<double, std::milli>(Clock::now() - down).count();
            // Argument 0 is the baseline: the same start with no reads after it.
            if (state.range(0))
                RunContext::read(1, true, &receiver, [](RunContext context) { benchmark::DoNotOptimize(context); });
            while (first.load() == 0) QThread::msleep(1);
            state.SetIterationTime(std::chrono::duration<double>(Clock::duration(first.load())).count());
            clock.reset();
            recorder.setOnBuffer({});
            if (const std::optional<QString> file = recorder.stop()) QFile::remove(*file);
        }
        state.counters["start_ms"] = benchmark::Counter(startMs / double(state.iterations()));
    }
}
BENCHMARK(KeyDownToFirstBuffer)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
