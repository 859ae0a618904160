// Parlune's own overhead on the Whisper path, beyond the server's time: a 5 s phrase through the
// voice-activity check, the WAV, the form, the loopback request, the parse and the check that the
// server is our own child (budget 5 ms), and key-up
// to final text of a live dictation whose last phrase is still open (budget 50 ms). The server is an
// in-process one that answers at once with a transcript of token entries, as the real one does.
#include <benchmark/benchmark.h>
#include <httplib.h>

#include <QCoreApplication>
#include <QFile>
#include <chrono>
#include <cmath>
#include <thread>

#include "BenchMain.h"
#include "input/AudioBuffer.h"
#include "input/LiveTranscriber.h"
#include "linux/process/ChildProcess.h"
#include "linux/speech/WhisperRecognizer.h"
#include "linux/speech/WhisperServer.h"

namespace {

// A server of our own that is always running: the in-process one.
class InstantServer final : public WhisperServer {
public:
    InstantServer() {
        std::string reply = R"({"task":"transcribe","language":"english","duration":5.0,"text":" )";
        std::string words;
        for (int i = 0; i < 12; ++i) {
            reply += "word" + std::to_string(i) + " ";
            words += std::string(i ? "," : "") + R"({"word":" word)" + std::to_string(i) + R"(","probability":0.9})";
        }
        reply += R"(\n","segments":[{"id":0,"text":" words","avg_logprob":-0.2,"no_speech_prob":0.01,"words":[)" +
                 words + "]}]}";
        http_.Post("/secret/inference", [reply](const httplib::Request&, httplib::Response& out) {
            out.set_content(reply, "application/json");
        });
        port_ = http_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { http_.listen_after_bind(); });
        while (!http_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~InstantServer() override {
        http_.stop();
        thread_.join();
    }
    std::optional<QString> ensureRunning() override { return QStringLiteral("http://127.0.0.1:%1/secret/").arg(port_); }
    void stop() override {}

private:
    httplib::Server http_;
    std::thread thread_;
    int port_ = 0;
};

InstantServer* server = nullptr;

std::vector<float> phrase(double seconds, double pause) {
    std::vector<float> out(std::size_t((seconds + pause) * 16000), 0.0f);
    for (std::size_t i = 0; i < std::size_t(seconds * 16000); ++i)
        out[i] = 0.3f * float(std::sin(2 * M_PI * 220 * double(i) / 16000) * (0.6 + 0.4 * std::sin(double(i) / 900)));
    return out;
}

// One 5 s phrase from its first sample to its text, in the 20 ms pieces the phrase cutting hands on.
void PhraseOverhead(benchmark::State& state) {
    const std::vector<float> audio = phrase(5.0, 0.0);
    QString error;
    for (auto _ : state) {
        WhisperRecognizer recognizer(*server, {});
        recognizer.setWords({QStringLiteral("Alice"), QStringLiteral("Bob")}, error);
        recognizer.startUtterance(error);
        for (std::size_t at = 0; at < audio.size(); at += 320)
            recognizer.process(audio.data() + at, std::min<std::size_t>(320, audio.size() - at), error);
        if (!recognizer.endUtterance(error) || recognizer.result().isEmpty()) state.SkipWithError("no text");
        benchmark::DoNotOptimize(recognizer.alternatives(5));
    }
}
BENCHMARK(PhraseOverhead)->Unit(benchmark::kMillisecond)->UseRealTime();

// The check before every phrase that the socket answering is our own child's (the real server's
// ensureRunning makes it; the in-process one above skips it): read /proc for the port's listener and
// our family's sockets.
void ListenerCheck(benchmark::State& state) {
    const int port = server->ensureRunning()->section(QLatin1Char(':'), 2).section(QLatin1Char('/'), 0, 0).toInt();
    for (auto _ : state)
        if (!ChildProcess::holdsListener(::getpid(), port)) state.SkipWithError("not ours");
}
BENCHMARK(ListenerCheck)->Unit(benchmark::kMillisecond)->UseRealTime();

// A service that makes the bench's recogniser, so the live transcriber runs as in a dictation.
class InstantSpeech final : public SpeechService {
public:
    std::optional<QString> supportedLocale(const QString& id) override { return id; }
    bool installModel(const QString&, QString&) override { return true; }
    std::unique_ptr<SpeechRecognizer> makeRecognizer(QString&) override {
        return std::make_unique<WhisperRecognizer>(*server, WhisperRecognizer::Fallback());
    }
    std::unique_ptr<AudioResampler> makeResampler(int, int) override { return nullptr; }
    std::unique_ptr<AudioFileSource> openAudioFile(const QString&, QString& error) override {
        error = QStringLiteral("none");
        return nullptr;
    }
};

// Key-up to final text: two phrases said, the first already sent, the second still open at key-up.
void KeyUpToFinalText(benchmark::State& state) {
    const std::vector<float> first = phrase(3.0, 1.0);
    const std::vector<float> last = phrase(2.0, 0.1);
    for (auto _ : state) {
        state.PauseTiming();
        LiveTranscriber live;
        std::atomic<int> finals{0};
        live.onFinal = [&](const QString&) { ++finals; };
        live.start({QStringLiteral("Alice")});
        for (std::size_t at = 0; at < first.size(); at += 2048)
            live.append(AudioBuffer{first.data() + at, int(std::min<std::size_t>(2048, first.size() - at)), 1, 16000});
        for (std::size_t at = 0; at < last.size(); at += 2048)
            live.append(AudioBuffer{last.data() + at, int(std::min<std::size_t>(2048, last.size() - at)), 1, 16000});
        while (finals < 1) std::this_thread::sleep_for(std::chrono::microseconds(200));
        std::this_thread::sleep_for(std::chrono::milliseconds(50));  // the worker has taken in the audio
        state.ResumeTiming();
        if (!live.finish()) state.SkipWithError("no text");
    }
}
BENCHMARK(KeyUpToFinalText)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(50);

}  // namespace

int main(int argc, char** argv) {
    Bench::privateHome();  // any log line goes there, never to the user's data folder
    QCoreApplication app(argc, argv);
    InstantServer instant;
    server = &instant;
    SpeechService::install(std::make_shared<InstantSpeech>());
    const int result = Bench::run(argc, argv);
    SpeechService::install(nullptr);
    return result;
}
