// Parlune's own time from key-up to the paste keystroke, on a scripted recogniser with a 20-word
// transcript: the write-up (commands, route, guards, shortcuts, sound-alikes, the capture) and delivery
// up to the paste, without the delivery's fixed 0.05 s wait (a manual clock skips it). Once with no model
// engine at all and once with a stand-in engine that answers at once. Budget: 50 ms.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>

#include "BenchMain.h"
#include "app/writeup/DictationSteps.h"
#include "app/writeup/WriteUp.h"
#include "cleanup/SnippetStore.h"
#include "core/CaptureStore.h"
#include "core/WordStore.h"
#include "model/LocalModel.h"
#include "platform/Keys.h"
#include "support/ManualClock.h"
#include "support/RecordingKeySender.h"
#include "support/ScriptedAccessibility.h"
#include "support/ScriptedApps.h"
#include "support/ScriptedClipboard.h"
#include "support/ScriptedOnDeviceModel.h"
#include "support/ScriptedSpeech.h"
#include "support/StandInOllama.h"
#include "support/TestHome.h"

namespace {

const QString transcript = QStringLiteral(
    "so the meeting with the team is on at ten tomorrow and we will talk about the budget for next year");

struct Host final : RunHost {
    int job() const override { return 1; }
    void done(int) override {}
    void show(const QString&, Tint, bool, bool) override {}
    void hide(double) override {}
};

void keyUpToPaste(benchmark::State& state, bool engine) {
    TestHome::renew();
    qunsetenv("PARLUNE_ENGINE");
    // Nowhere to reach: no local engine answers.
    qputenv("PARLUNE_OLLAMA_BASE", "http://127.0.0.1:9/");
    LocalModel::resetForTests();
    ScriptedOnDeviceModel device{false};
    std::optional<StandInOllama> ollama;
    if (engine) {
        ollama.emplace();
        ollama->install();
        ollama->replies(
            {QStringLiteral("{\"text\": \"So the meeting with the team is on at ten tomorrow, and we will "
                            "talk about the budget for next year.\"}")});
    }
    LocalModel::check();

    ManualClock clock;
    ScriptedAccessibility accessibility;
    ScriptedClipboard clipboard;
    ScriptedApps apps;
    RecordingKeySender keys;
    RunningApp app{4242, QStringLiteral("Editor"), QStringLiteral("Editor"), 1};
    apps.front = app;
    auto box = ScriptedElement::make(AxRole::TextArea, QString());
    accessibility.focusOn(app.pid, box);
    auto speech = ScriptedSpeech::install();
    const QString home = TestHome::root();
    WordStore words(home + "/words.json");
    SnippetStore snippets(home + "/shortcuts.json");
    CaptureStore captures(home + "/captures.json", home + "/history.md", home + "/audio");
    Host host;
    DictationSteps steps(host, captures);
    const QString url = home + "/rec.m4a";
    // The recogniser hears one phrase per run, the next of its script each time.
    for (int i = 0; i < 1000; ++i) speech->phrases.append({transcript, {}, {}});

    for (auto _ : state) {
        state.PauseTiming();
        QFile file(url);
        file.open(QIODevice::WriteOnly);
        file.write("x");
        file.close();
        speech->files.insert(url, std::vector<float>(3000, 0.5f));
        keys.chords.clear();
        WriteUpInputs inputs;
        inputs.url = url;
        inputs.job = 1;
        inputs.targetApp = app;
        inputs.keepAudio = false;
        inputs.boxAtStart = box;
        state.ResumeTiming();

        WriteUp(inputs, steps, {words, snippets, captures, home + "/audio"}).run();
        clock.advance(0.05);
        if (keys.chords.isEmpty() || keys.chords.last().keyCode != Keys::V) {
            state.SkipWithError(qPrintable("nothing was pasted: " + TestHome::logLines().join(" | ")));
            break;
        }
    }
    SpeechService::install(nullptr);
    LocalModel::resetForTests();
}

void KeyUpToPasteNoEngine(benchmark::State& state) { keyUpToPaste(state, false); }
void KeyUpToPasteStandInEngine(benchmark::State& state) { keyUpToPaste(state, true); }
BENCHMARK(KeyUpToPasteNoEngine)->Unit(benchmark::kMillisecond)->Iterations(40);
BENCHMARK(KeyUpToPasteStandInEngine)->Unit(benchmark::kMillisecond)->Iterations(40);

}  // namespace

int main(int argc, char** argv) {
    TestHome::install();
    QCoreApplication app(argc, argv);
    return Bench::run(argc, argv);
}
