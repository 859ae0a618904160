// Dictation and file transcription on Whisper through the stand-in speech server, phrase by phrase, with
// the scripted recogniser standing in for PocketSphinx wherever the server fails.
#include <gtest/gtest.h>

#include <QThread>
#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <mutex>
#include <thread>

#include "SpeechFixture.h"
#include "core/Settings.h"
#include "input/LiveTranscriber.h"
#include "input/Transcriber.h"
#include "linux/process/ChildProcess.h"
#include "linux/speech/SystemSpeech.h"
#include "linux/speech/WhisperRecognizer.h"
#include "linux/speech/WhisperServer.h"
#include "support/ManualClock.h"
#include "support/StandInWhisper.h"
#include "support/WaitFor.h"

namespace {

using nlohmann::json;

// Voiced audio (a tone loud enough for both recognisers) and silence, in 0.1 s buffers.
void say(LiveTranscriber& live, double seconds) {
    for (int i = 0; i < int(seconds * 10); ++i) {
        TestAudio piece = audio(1600, 0);
        for (std::size_t j = 0; j < piece.samples.size(); ++j)
            piece.samples[j] = 0.3f * float(std::sin(2 * M_PI * 220 * double(j) / 16000));
        live.append(piece);
    }
}

void pause(LiveTranscriber& live, double seconds) {
    for (int i = 0; i < int(seconds * 10); ++i) live.append(audio(1600, 0.0f));
}

double secondsSince(std::chrono::steady_clock::time_point began) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
}

QString field(const json& request, const char* name) {
    return QString::fromStdString(request["fields"].value(name, std::string("(missing)")));
}

}  // namespace

class WhisperPipeline : public ScriptedSpeechTest {
protected:
    void SetUp() override {
        ScriptedSpeechTest::SetUp();
        StandInWhisper::setUp();
        server = std::make_unique<WhisperServer>();
        system = std::make_shared<SystemSpeech>(*speech, *server);
        SpeechService::install(system);
        speech->phrases = {{QStringLiteral("fallback one"), {}, {}}, {QStringLiteral("fallback two"), {}, {}}};
    }
    void TearDown() override {
        SpeechService::install(nullptr);
        system.reset();
        server.reset();
        for (pid_t pid : StandInWhisper::starts())
            EXPECT_TRUE(waitFor([pid] { return !ChildProcess::alive(pid); }, 30)) << "stand-in " << pid;
        ScriptedSpeechTest::TearDown();
    }

    // One dictation of two phrases: the first is sent while the user still talks.
    std::optional<QString> dictateTwoPhrases(const QStringList& vocabulary = {}) {
        LiveTranscriber live;
        live.start(vocabulary);
        const int before = int(StandInWhisper::requests().size());
        say(live, 1.0);
        pause(live, 1.0);
        EXPECT_TRUE(waitFor([&] { return int(StandInWhisper::requests().size()) > before; }, 30));
        say(live, 1.0);
        pause(live, 0.2);
        return live.finish();
    }

    std::unique_ptr<WhisperServer> server;
    std::shared_ptr<SystemSpeech> system;
};

TEST_F(WhisperPipeline, PhrasesGoToTheServerWhileTheUserTalksWithEveryOption) {
    StandInWhisper::answers(json::array({{{"text", "Dear Sam,"}}, {{"text", "the meeting moved to Tuesday."}}}));
    EXPECT_EQ(system->recognizerName(), QStringLiteral("Whisper base.en"));
    EXPECT_EQ(dictateTwoPhrases({QStringLiteral("Sam"), QStringLiteral("Tuesday")}),
              QStringLiteral("Dear Sam, the meeting moved to Tuesday."));
    const QList<json> requests = StandInWhisper::requests();
    ASSERT_EQ(requests.size(), 2);
    for (const json& request : requests) {
        // Every option, every time: the server keeps a failed request's options for the next one.
        EXPECT_EQ(field(request, "response_format"), QStringLiteral("verbose_json"));
        EXPECT_EQ(field(request, "language"), QStringLiteral("en"));
        EXPECT_EQ(field(request, "temperature"), QStringLiteral("0.0"));
        EXPECT_EQ(field(request, "temperature_inc"), QStringLiteral("0.2"));
        EXPECT_EQ(field(request, "no_timestamps"), QStringLiteral("false"));
        EXPECT_EQ(field(request, "no_context"), QStringLiteral("true"));
        // The language is fixed: no detection run besides the transcription.
        EXPECT_EQ(field(request, "no_language_probabilities"), QStringLiteral("true"));
        EXPECT_EQ(request.value("runs", 0), 1);
        // The phrase, with at most a second of the quiet before it and the pause that ended it.
        const long samples = request["samples"].get<long>();
        EXPECT_GE(samples, 16000 + 9600) << samples;
        EXPECT_LE(samples, 16000 + 9600 + 16000 + 3200) << samples;
    }
    // The first request with a prompt is answered with null for the chance of no speech, as the real
    // servers do: unknown, not silence, and its words are kept.
    EXPECT_EQ(field(requests[0], "prompt"), QStringLiteral("Sam, Tuesday"));
    EXPECT_EQ(field(requests[1], "prompt"), QStringLiteral("Sam, Tuesday. Dear Sam,"));
    EXPECT_EQ(speech->fedCount(), 0u);  // PocketSphinx, made ready, was never needed
}

TEST_F(WhisperPipeline, TheContextualWordsOfEachRunReplaceTheLastRunsAndCalls) {
    StandInWhisper::answers(json::array({{{"text", "Yes."}}}));
    {
        LiveTranscriber live;
        live.start({QStringLiteral("Alice")});
        live.addContext({QStringLiteral("Zebra")});
        live.addContext({QStringLiteral("Yak")});  // screen words: the second call's stand
        say(live, 1.0);
        pause(live, 0.2);
        ASSERT_TRUE(live.finish());
    }
    {
        LiveTranscriber live;
        live.start({QStringLiteral("Bob")});
        say(live, 1.0);
        ASSERT_TRUE(live.finish());
    }
    {
        LiveTranscriber live;
        live.start({});
        say(live, 1.0);
        ASSERT_TRUE(live.finish());
    }
    const QList<json> requests = StandInWhisper::requests();
    ASSERT_EQ(requests.size(), 3) << TestHome::logLines().join('\n').toStdString();
    EXPECT_EQ(field(requests[0], "prompt"), QStringLiteral("Alice, Yak"));
    EXPECT_EQ(field(requests[1], "prompt"), QStringLiteral("Bob"));
    EXPECT_EQ(field(requests[2], "prompt"), QString());
}

TEST_F(WhisperPipeline, DoubtsComeFromWordsTheModelWasUnsureOf) {
    StandInWhisper::answers(json::array(
        {{{"text", "Send it to Alise."},
          {"words", json::array({json::array({" Send", 0.95}), json::array({" it", 0.3}), json::array({" to", 0.9}),
                                 json::array({" Al", 0.8}), json::array({"ise", 0.21}), json::array({".", 0.9})})}}}));
    LiveTranscriber live;
    live.start({QStringLiteral("Alice"), QStringLiteral("Bob")});
    say(live, 1.0);
    pause(live, 0.2);
    EXPECT_EQ(live.finish(), QStringLiteral("Send it to Alise."));
    EXPECT_EQ(live.doubts(), (QList<SpeechDoubt>{{QStringLiteral("Alise"), {QStringLiteral("Alice")}}}));
}

TEST_F(WhisperPipeline, AFileIsTranscribedPhraseByPhrase) {
    StandInWhisper::answers(json::array({{{"text", "First part."}}, {{"text", "Second part."}}}));
    std::vector<float> samples;
    for (int phrase = 0; phrase < 2; ++phrase) {
        for (int i = 0; i < 16000; ++i) samples.push_back(0.3f * float(std::sin(2 * M_PI * 220 * i / 16000.0)));
        samples.insert(samples.end(), 16000, 0.0f);
    }
    speech->files.insert(QStringLiteral("/recording.m4a"), samples);
    QString error;
    EXPECT_EQ(Transcriber::transcribe(QStringLiteral("/recording.m4a"), {QStringLiteral("Ada")}, error),
              QStringLiteral("First part. Second part."));
    const QList<json> requests = StandInWhisper::requests();
    ASSERT_EQ(requests.size(), 2);
    EXPECT_EQ(field(requests[0], "prompt"), QStringLiteral("Ada"));
}

TEST_F(WhisperPipeline, SilenceIsNeverSentAndAnEmptyOrSilentAnswerAddsNothing) {
    StandInWhisper::answers(json::array({{{"noSpeech", true}}, {{"text", ""}}}));
    {
        LiveTranscriber live;
        live.start({});
        pause(live, 3.0);
        EXPECT_EQ(live.finish(), std::nullopt);
    }
    EXPECT_TRUE(StandInWhisper::requests().isEmpty());
    EXPECT_EQ(dictateTwoPhrases(), std::nullopt);
    EXPECT_EQ(TestHome::logLinesStarting(QStringLiteral("speech server: a phrase")),
              (QStringList{QStringLiteral("speech server: a phrase was taken for silence"),
                           QStringLiteral("speech server: a phrase gave no words")}));
    EXPECT_EQ(speech->fedCount(), 0u);  // not a fault: nothing to fall back for
}

struct Fault {
    const char* name;
    json answer;         // the second phrase's answer
    const char* logged;  // what the fault line says
};

void PrintTo(const Fault& c, std::ostream* os) { *os << c.name; }

class WhisperFault : public WhisperPipeline, public ::testing::WithParamInterface<Fault> {};

TEST_P(WhisperFault, HandsThePhraseAndTheRestOfTheRunToPocketSphinxAndTheNextRunTriesAgain) {
    StandInWhisper::answers(json::array({{{"text", "Whisper one."}}, GetParam().answer, {{"text", "Whisper again."}}}));
    ASSERT_TRUE(server->ensureRunning());  // as at launch, before the clock runs fast
    // A server that hangs is given up on at the request's time limit: once the hanging request is in,
    // the clock runs fast until the next dictation, so the limit comes in well under a second. Only
    // then: a clock run fast throughout gave the healthy answers a few tenths of a real second, which a
    // loaded machine missed.
    PacedClock clock;
    std::atomic<bool> done{false};
    std::thread ticker;
    const auto startTicking = [&] {
        ticker = std::thread([&] {
            while (!done) {
                clock.manual.sleep(1);
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
        });
    };
    const auto stopTicking = [&] {
        done = true;
        if (ticker.joinable()) ticker.join();
    };
    const std::unique_ptr<void, std::function<void(void*)>> stopTicker(&done, [&](void*) { stopTicking(); });
    LiveTranscriber live;
    live.start({QStringLiteral("Alice")});
    say(live, 1.0);
    pause(live, 1.0);
    ASSERT_TRUE(waitFor([&] { return StandInWhisper::requests().size() == 1; }, 30))
        << TestHome::logLines().join('\n').toStdString();
    say(live, 1.0);
    pause(live, 1.0);
    if (GetParam().answer.contains("hang")) {
        ASSERT_TRUE(waitFor([&] { return StandInWhisper::requests().size() == 2; }, 30));
        startTicking();
    }
    say(live, 1.0);  // a third phrase, after the fault
    pause(live, 0.2);
    EXPECT_EQ(live.finish(), QStringLiteral("Whisper one. fallback one fallback two"));
    EXPECT_EQ(speech->wordCalls().value(0), QStringList{QStringLiteral("Alice")});
    const QStringList lines = TestHome::logLines().filter(QStringLiteral("PocketSphinx takes"));
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].contains(QString::fromLatin1(GetParam().logged))) << qPrintable(lines[0]);
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral("; PocketSphinx takes the rest of this dictation")));
    EXPECT_EQ(StandInWhisper::requests().size(), 2);  // the third phrase never went to the server

    // The next dictation is Whisper's again (on a fresh server where the old one died or hung).
    stopTicking();
    LiveTranscriber next;
    next.start({});
    // The fresh server loads while the user talks (faster than the clock runs here).
    ASSERT_TRUE(waitFor([&] { return server->running(); }, 30));
    say(next, 1.0);
    EXPECT_EQ(next.finish(), QStringLiteral("Whisper again.")) << TestHome::logLines().join('\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    WhisperPipeline, WhisperFault,
    ::testing::Values(
        Fault{"Crash", {{"crash", true}}, "the speech server didn't answer"},
        Fault{"Hang", {{"hang", true}}, "the speech server didn't answer"},
        Fault{"ErrorAnswer", {{"error", "failed to process audio"}}, "the speech server said: failed to process audio"},
        Fault{"NotJson", {{"raw", "<html>busy</html>"}}, "the speech server's answer was not JSON"},
        Fault{"Status500",
              {{"status", 500}, {"body", "500 Internal Server Error\nstof"}},
              "the speech server answered status 500"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WhisperPipeline, AHungServerIsGivenUpAfterTwiceThePhrasesLength) {
    StandInWhisper::answers(json::array({{{"hang", true}}}));
    PacedClock clock;
    LiveTranscriber live;
    live.start({});
    say(live, 2.0);
    pause(live, 1.0);
    ASSERT_TRUE(waitFor([&] { return StandInWhisper::requests().size() == 1; }, 30));
    const double seconds = StandInWhisper::requests().first()["samples"].get<double>() / 16000.0;
    ASSERT_GT(seconds, 2.0);
    auto givenUp = [] { return !TestHome::logLines().filter(QStringLiteral("PocketSphinx takes")).isEmpty(); };
    clock.manual.sleep(2 * seconds - 0.5);
    QThread::msleep(300);
    EXPECT_FALSE(givenUp());
    clock.manual.sleep(1.0);
    EXPECT_TRUE(waitFor(givenUp, 10));
    EXPECT_EQ(live.finish(), QStringLiteral("fallback one"));
}

// A server that hangs stopped (SIGSTOP) is given up on at the phrase's wait, and ended in the
// background: the fallback does not wait out the grace time a stopped server takes to be killed.
TEST_F(WhisperPipeline, AStoppedServerIsEndedInTheBackgroundAfterThePhrasesWait) {
    StandInWhisper::answers(json::array({{{"hang", true}}}));
    PacedClock clock;
    LiveTranscriber live;
    live.start({});
    say(live, 1.0);
    pause(live, 1.0);
    ASSERT_TRUE(waitFor([&] { return StandInWhisper::requests().size() == 1; }, 30));
    const QList<pid_t> stopped = StandInWhisper::serverAndHelpers(StandInWhisper::starts().last());
    for (const pid_t pid : stopped) ASSERT_EQ(::kill(pid, SIGSTOP), 0);
    const double seconds = StandInWhisper::requests().first()["samples"].get<double>() / 16000.0;
    auto givenUp = [] { return !TestHome::logLines().filter(QStringLiteral("PocketSphinx takes")).isEmpty(); };
    const auto began = std::chrono::steady_clock::now();
    clock.manual.sleep(WhisperRecognizer::phraseWait(seconds) + 0.1);
    ASSERT_TRUE(waitFor(givenUp, 10));
    EXPECT_LT(secondsSince(began), 0.5 + 0.5);  // the clock's own step, then no grace time waited
    EXPECT_EQ(live.finish(), QStringLiteral("fallback one"));
    for (const pid_t pid : stopped) EXPECT_TRUE(waitFor([pid] { return !ChildProcess::alive(pid); }, 10)) << pid;
}

// With its helper stopped as well, no socket comes for the next phrase: the wait for one ends with the
// phrase's, and the text comes within the phrase's bound of the key's release, not after the helper's
// own answer wait and a grace time.
TEST_F(WhisperPipeline, AStoppedHelperCostsNoMoreThanThePhrasesWait) {
    StandInWhisper::answers(json::array({{{"text", "Whisper one."}}}));
    LiveTranscriber live;
    std::atomic<bool> answered{false};
    live.onText = [&](const QString& text) { answered = text.contains(QStringLiteral("Whisper one.")); };
    live.start({});
    say(live, 1.0);
    pause(live, 1.0);
    ASSERT_TRUE(waitFor([&] { return answered.load(); }, 30));
    const QList<pid_t> stopped = StandInWhisper::serverAndHelpers(StandInWhisper::starts().last());
    ASSERT_GE(stopped.size(), 2) << "no helper here";
    for (const pid_t pid : stopped) ASSERT_EQ(::kill(pid, SIGSTOP), 0);
    say(live, 1.0);
    pause(live, 0.2);
    const auto released = std::chrono::steady_clock::now();
    EXPECT_EQ(live.finish(), QStringLiteral("Whisper one. fallback one"))
        << TestHome::logLines().join('\n').toStdString();
    // The phrase: a second of quiet before it at most, the second said and the pause that ended it.
    EXPECT_LT(secondsSince(released), WhisperRecognizer::phraseWait(2.2) + 0.5 + 0.3);
    for (const pid_t pid : stopped) EXPECT_TRUE(waitFor([pid] { return !ChildProcess::alive(pid); }, 10)) << pid;
}

// PocketSphinx is made when the dictation starts, beside the server's recogniser: a model that takes
// seconds to load has loaded while the phrase waited for the server, so a hung server still costs no
// more than the phrase's wait.
TEST_F(WhisperPipeline, AFallbackSlowToLoadIsReadyWhenThePhraseFallsBack) {
    StandInWhisper::answers(json::array({{{"hang", true}}}));
    ASSERT_TRUE(server->ensureRunning());
    speech->hold();
    constexpr double load = 2.0;  // seconds the fallback's model takes
    std::atomic<bool> makeBegan{false};
    std::thread loader([&] {
        makeBegan = speech->waitForStartHeld();
        std::this_thread::sleep_for(std::chrono::duration<double>(load));
        speech->release();
    });
    LiveTranscriber live;
    live.start({});
    say(live, 1.0);
    pause(live, 0.2);
    const auto released = std::chrono::steady_clock::now();
    EXPECT_EQ(live.finish(), QStringLiteral("fallback one")) << TestHome::logLines().join('\n').toStdString();
    const double took = secondsSince(released);
    loader.join();
    EXPECT_TRUE(makeBegan);
    EXPECT_GT(took, WhisperRecognizer::phraseWait(1.2) - 0.2) << "the phrase waited for the server";
    EXPECT_LT(took, WhisperRecognizer::phraseWait(1.2) + 0.5) << "the fallback's load came on top of the wait";
    EXPECT_EQ(speech->recognizersMade(), 1);
}

TEST_F(WhisperPipeline, AServerThatCannotStartLeavesTheWholeRunToPocketSphinx) {
    StandInWhisper::installModel(QStringLiteral("ggml-base.en.bin"), false);  // fails to load
    PacedClock clock;
    LiveTranscriber live;
    live.start({});
    say(live, 1.0);
    pause(live, 1.0);
    say(live, 1.0);
    pause(live, 0.2);
    EXPECT_EQ(live.finish(), QStringLiteral("fallback one fallback two"));
    EXPECT_EQ(TestHome::logLinesStarting(QStringLiteral("speech server: the speech server isn't running")).size(), 1);
    EXPECT_EQ(TestHome::logLinesStarting(QStringLiteral("speech server didn't come up")).size(), 1);
}

TEST_F(WhisperPipeline, AServerThatCannotStartIsNotNamedAsTheRecogniserAndSaysWhyOnce) {
    StandInWhisper::installModel(QStringLiteral("ggml-base.en.bin"), false);  // fails to load
    PacedClock clock;
    EXPECT_EQ(system->recognizerName(), QStringLiteral("Whisper base.en"));  // not tried yet
    QString error;
    EXPECT_TRUE(system->installModel(QStringLiteral("en-US"), error));  // what the launch does first
    EXPECT_EQ(system->recognizerName(), QStringLiteral("PocketSphinx"));
    EXPECT_FALSE(system->punctuates());
    EXPECT_EQ(server->problem(),
              QStringLiteral("it ended while starting: error: failed to initialize whisper context"));
    QString why;
    ASSERT_TRUE(system->makeRecognizer(why));
    EXPECT_EQ(TestHome::logLinesStarting(QStringLiteral("speech: Whisper could not start")),
              QStringList{QStringLiteral("speech: Whisper could not start: it ended while starting: error: failed to "
                                         "initialize whisper context; using PocketSphinx")});
    EXPECT_EQ(StandInWhisper::starts().size(), 1);
}

TEST_F(WhisperPipeline, TheSettingAndWhatIsInstalledPickTheRecogniser) {
    struct Case {
        const char* setting;  // none: unset
        bool program;
        const char* model;  // none: no model file
        QString name;
    };
    const Case cases[] = {
        {nullptr, true, "ggml-base.en.bin", QStringLiteral("Whisper base.en")},
        {"auto", true, "ggml-small.en.bin", QStringLiteral("Whisper small.en")},
        {"auto", false, "ggml-base.en.bin", QStringLiteral("PocketSphinx")},
        {"auto", true, nullptr, QStringLiteral("PocketSphinx")},
        {"whisper", false, "ggml-base.en.bin", QStringLiteral("PocketSphinx")},
        {"pocketsphinx", true, "ggml-base.en.bin", QStringLiteral("PocketSphinx")},
    };
    for (const Case& c : cases) {
        TestHome::renew();
        StandInWhisper::setUp(c.model ? QString::fromLatin1(c.model) : QString());
        if (c.setting) Settings::shared().set(QStringLiteral("speechEngine"), QString::fromLatin1(c.setting));
        if (!c.program)
            Settings::shared().set(QStringLiteral("whisperBinary"), QStringLiteral("/nonexistent/whisper-server"));
        const QByteArray path = qgetenv("PATH");
        qputenv("PATH", "/nonexistent");
        EXPECT_EQ(system->recognizerName(), c.name) << (c.setting ? c.setting : "unset") << " " << c.program;
        EXPECT_EQ(system->punctuates(), c.name != QStringLiteral("PocketSphinx"));  // Whisper writes sentence marks
        QString error;
        std::unique_ptr<SpeechRecognizer> recognizer = system->makeRecognizer(error);
        ASSERT_TRUE(recognizer);
        EXPECT_EQ(dynamic_cast<WhisperRecognizer*>(recognizer.get()) != nullptr,
                  c.name != QStringLiteral("PocketSphinx"));
        recognizer.reset();
        qputenv("PATH", path);
        // Only a Whisper asked for by name says why it is not used.
        EXPECT_EQ(TestHome::logLinesStarting(QStringLiteral("speech: no ")).size(),
                  c.setting && QByteArray(c.setting) == "whisper")
            << (c.setting ? c.setting : "unset") << " " << c.program;
    }
}
