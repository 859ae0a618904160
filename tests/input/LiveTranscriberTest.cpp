// The live transcriber's run, against the scripted recogniser, and once on the real one.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <mutex>
#include <thread>

#include "SpeechFixture.h"
#include "input/LiveTranscriber.h"
#include "input/Transcriber.h"

namespace {

// What the callbacks saw, from the worker thread.
struct Seen {
    std::mutex mutex;
    QStringList texts;
    QStringList finals;

    void attach(LiveTranscriber& live) {
        live.onText = [this](const QString& text) {
            std::lock_guard<std::mutex> hold(mutex);
            texts << text;
        };
        live.onFinal = [this](const QString& text) {
            std::lock_guard<std::mutex> hold(mutex);
            finals << text;
        };
    }
};

using LiveScripted = ScriptedSpeechTest;

// A buffer whose every sample is `value`, loud enough for the double to take it as speech.
TestAudio marked(int index) { return audio(160, 0.1f + static_cast<float>(index) * 1e-5f); }

TEST_F(LiveScripted, BuffersBeforeStartAreQueuedInOrderUpToFourHundred) {
    LiveTranscriber live;
    for (int i = 0; i < 405; ++i) live.append(marked(i));
    live.start({});
    live.finish();
    const std::vector<float> fed = speech->fed();
    ASSERT_EQ(fed.size(), 400u * 160u);
    for (int i = 0; i < 400; ++i) ASSERT_EQ(fed[static_cast<std::size_t>(i) * 160], marked(i).samples[0]) << i;
}

TEST_F(LiveScripted, FinishBeforeTheRecogniserRunsGivesNone) {
    LiveTranscriber idle;
    EXPECT_EQ(idle.finish(), std::nullopt);

    speech->phrases = {{QStringLiteral("hello there"), {}, {}}};
    speech->hold();
    LiveTranscriber live;
    std::thread starter([&] { live.start({}); });
    ASSERT_TRUE(speech->waitForStartHeld());
    live.append(audio(1600));
    EXPECT_EQ(live.finish(), std::nullopt);  // Starting: none, and nothing changes
    speech->release();
    starter.join();
    live.append(audio(1600, 0.0f));
    EXPECT_EQ(live.finish(), QStringLiteral("hello there"));
}

TEST_F(LiveScripted, AFailedStartIsLoggedOnceAndDropsTheAudio) {
    struct Case {
        const char* name;
        QString ScriptedSpeech::*field;
        QStringList vocabulary;
    } cases[] = {{"make", &ScriptedSpeech::makeError, {}},
                 {"words", &ScriptedSpeech::wordsError, {QStringLiteral("Alison")}},
                 {"start", &ScriptedSpeech::startError, {}}};
    for (const Case& c : cases) {
        TestHome::renew();
        speech = ScriptedSpeech::install();
        (*speech).*c.field = QStringLiteral("model broke");
        LiveTranscriber live;
        live.append(audio(1600));
        live.start(c.vocabulary);
        live.append(audio(1600));
        EXPECT_EQ(live.finish(), std::nullopt) << c.name;
        EXPECT_TRUE(speech->fed().empty()) << c.name;
        EXPECT_EQ(TestHome::logLines(), QStringList{QStringLiteral("live transcribe unavailable: model broke")})
            << c.name;
    }
}

TEST_F(LiveScripted, TextGrowsWithVolatileResultsAndEachPhraseIsFinalOnce) {
    speech->phrases = {{QStringLiteral("F"), {}, {}},
                       {QStringLiteral("A3"), {QStringLiteral("A1"), QStringLiteral("A2")}, {}}};
    Seen seen;
    LiveTranscriber live;
    seen.attach(live);
    live.start({});
    live.append(audio(4000));
    live.append(audio(1600, 0.0f));  // the phrase ends at the silence
    for (int i = 0; i < 2; ++i) live.append(audio(4000));
    live.append(audio(1600, 0.0f));
    EXPECT_EQ(live.finish(), QStringLiteral("F A3"));
    EXPECT_EQ(seen.texts, (QStringList{QStringLiteral("F"), QStringLiteral("F A1"), QStringLiteral("F A2"),
                                       QStringLiteral("F A3")}));
    EXPECT_EQ(seen.finals, (QStringList{QStringLiteral("F"), QStringLiteral(" A3")}));
    EXPECT_EQ(live.phraseEnds(), (QList<qsizetype>{1, 4}));  // where each phrase ends in "F A3"
}

TEST_F(LiveScripted, ThePhraseOpenAtKeyUpIsFinishedAndItsDoubtsKept) {
    speech->phrases = {{QStringLiteral("send it to Alice"),
                        {},
                        {QStringLiteral("send it to Alice"), QStringLiteral("send it to Alison")}}};
    LiveTranscriber live;
    live.start({});
    live.append(audio(3200));  // no silence before key-up
    EXPECT_EQ(live.finish(), QStringLiteral("send it to Alice"));
    EXPECT_EQ(live.doubts(), (QList<SpeechDoubt>{{QStringLiteral("Alice"), {QStringLiteral("Alison")}}}));
    EXPECT_EQ(live.finish(), std::nullopt);  // finished once
}

TEST_F(LiveScripted, OnlyBlanksOrNothingHeardGivesNone) {
    speech->phrases = {{QStringLiteral("   "), {}, {}}};
    LiveTranscriber blanks;
    blanks.start({});
    blanks.append(audio(3200));
    EXPECT_EQ(blanks.finish(), std::nullopt);

    LiveTranscriber silent;
    silent.start({});
    silent.append(audio(16000, 0.0f));
    EXPECT_EQ(silent.finish(), std::nullopt);
}

TEST_F(LiveScripted, ContextualWordsReplaceEachOtherOnTopOfTheBaseWords) {
    LiveTranscriber none;
    none.start({});
    none.finish();
    EXPECT_TRUE(speech->wordCalls().isEmpty());  // an empty vocabulary sets nothing

    LiveTranscriber live;
    live.start({QStringLiteral("Alison"), QStringLiteral("Parlune")});
    live.addContext({});
    live.addContext({QStringLiteral("Budget"), QStringLiteral("Budget")});
    live.addContext({QStringLiteral("Quarterly")});
    live.finish();
    EXPECT_EQ(speech->wordCalls(),
              (QList<QStringList>{{QStringLiteral("Alison"), QStringLiteral("Parlune")},
                                  {QStringLiteral("Alison"), QStringLiteral("Parlune"), QStringLiteral("Budget")},
                                  {QStringLiteral("Alison"), QStringLiteral("Parlune"), QStringLiteral("Quarterly")}}));
}

// Screen words found before the recogniser runs are its words from the first audio on: given before
// the start, or while the model loads with the microphone already running.
TEST_F(LiveScripted, ScreenWordsGivenBeforeTheRecogniserRunsAreItsWordsFromTheFirstAudio) {
    const QString alison = QStringLiteral("Alison"), okonkwo = QStringLiteral("Okonkwo"),
                  acme = QStringLiteral("Acme");
    {
        LiveTranscriber live;
        live.addContext({okonkwo, alison});
        live.addContext({acme});  // the later scan replaces the earlier
        live.start({alison});
        live.finish();
        EXPECT_EQ(speech->wordCalls(), (QList<QStringList>{{alison, acme}}));
    }
    speech->phrases = {{QStringLiteral("call sarah okonkwo"), {}, {}}};
    LiveTranscriber live;
    speech->hold();
    std::thread starting([&] { live.start({alison}); });
    ASSERT_TRUE(speech->waitForStartHeld());
    live.append(audio(3200));  // speech, queued
    live.addContext({okonkwo});
    speech->release();
    starting.join();
    live.append(audio(1600, 0));
    EXPECT_EQ(live.finish(), QStringLiteral("call sarah okonkwo"));
    EXPECT_EQ(speech->wordCalls(), (QList<QStringList>{{alison, acme}, {alison}, {alison, okonkwo}}));
    const QList<std::size_t> at = speech->wordCallsAt();
    ASSERT_EQ(at.size(), 3);
    EXPECT_EQ(at[2], 0u) << "the words come before the first audio";
}

TEST_F(LiveScripted, RefusedScreenWordsAreLoggedAndTheRunGoesOn) {
    speech->phrases = {{QStringLiteral("still here"), {}, {}}};
    LiveTranscriber live;
    live.start({});
    speech->wordsError = QStringLiteral("no room");
    live.addContext({QStringLiteral("Budget")});
    live.append(audio(3200));
    EXPECT_EQ(live.finish(), QStringLiteral("still here"));
    EXPECT_EQ(TestHome::logLines(),
              QStringList{QStringLiteral("mirror: recogniser didn't take the extra words: no room")});
}

TEST_F(LiveScripted, DecodingFailureKeepsTheFinishedText) {
    speech->phrases = {{QStringLiteral("first part"), {}, {}}, {QStringLiteral("lost"), {}, {}}};
    speech->failProcessAfter = 4800;
    LiveTranscriber live;
    live.start({});
    live.append(audio(3200));
    live.append(audio(800, 0.0f));
    live.append(audio(3200));  // past the failure point
    live.append(audio(3200));
    EXPECT_EQ(live.finish(), QStringLiteral("first part"));
    EXPECT_EQ(TestHome::logLines(), QStringList{QStringLiteral("live transcribe: scripted processing failure")});
}

TEST_F(LiveScripted, FinalizingFailureGivesNone) {
    speech->phrases = {{QStringLiteral("never seen"), {}, {}}};
    LiveTranscriber live;
    live.start({});
    speech->endError = QStringLiteral("could not finish");
    live.append(audio(3200));
    EXPECT_EQ(live.finish(), std::nullopt);
    EXPECT_EQ(TestHome::logLines(), QStringList{QStringLiteral("live finish: could not finish")});
}

TEST_F(LiveScripted, CancelStopsTheRunAtOnce) {
    speech->phrases = {{QStringLiteral("too late"), {}, {}}};
    Seen seen;
    auto live = std::make_unique<LiveTranscriber>();
    seen.attach(*live);
    live->start({});
    live->cancel();
    for (int i = 0; i < 10; ++i) live->append(audio(1600));
    EXPECT_EQ(live->finish(), std::nullopt);
    live.reset();
    EXPECT_TRUE(speech->fed().empty());
    EXPECT_TRUE(seen.texts.isEmpty());
    EXPECT_TRUE(TestHome::logLines().isEmpty());

    LiveTranscriber starting;  // cancelled while starting: the recogniser never runs
    speech->hold();
    std::thread starter([&] { starting.start({}); });
    ASSERT_TRUE(speech->waitForStartHeld());
    starting.cancel();
    speech->release();
    starter.join();
    starting.append(audio(1600));
    EXPECT_EQ(starting.finish(), std::nullopt);
}

// The audio thread keeps appending while the start task hands over the queued buffers: every buffer
// arrives once and in capture order; the only ones missing are those past the queue's limit, dropped
// while the recogniser was still starting.
TEST_F(LiveScripted, AudioKeepsCaptureOrderWhileTheQueueIsHandedOver) {
    speech->hold();
    LiveTranscriber live;
    std::thread starter([&] { live.start({}); });
    ASSERT_TRUE(speech->waitForStartHeld());
    int total = 0;
    std::thread audioThread([&] {
        // Goes on until the recogniser has taken audio, and 500 buffers longer (at most ten seconds or so).
        int stopAt = -1;
        for (int i = 0; i < 100'000; ++i) {
            live.append(marked(i));
            if (stopAt < 0) std::this_thread::sleep_for(std::chrono::microseconds(100));
            total = i + 1;
            if (i == 150) speech->release();
            if (stopAt < 0 && i % 50 == 0 && speech->fedCount() > 0) stopAt = i + 500;
            if (i == stopAt) break;
        }
    });
    starter.join();
    audioThread.join();
    live.finish();
    const std::vector<float> fed = speech->fed();
    ASSERT_EQ(fed.size() % 160, 0u);
    std::vector<int> order;
    for (std::size_t at = 0; at < fed.size(); at += 160)
        order.push_back(static_cast<int>(std::lround((fed[at] - 0.1f) * 1e5f)));
    ASSERT_FALSE(order.empty());
    EXPECT_EQ(order.back(), total - 1);
    int gaps = 0;
    for (std::size_t i = 0; i < order.size(); ++i) {
        const int expected = i == 0 ? 0 : order[i - 1] + 1;
        if (order[i] == expected) continue;
        ASSERT_GT(order[i], expected) << "out of order at " << i;
        EXPECT_EQ(expected, LiveTranscriber::maxPending) << "a gap that is not the full queue";
        ++gaps;
    }
    EXPECT_LE(gaps, 1);
}

TEST_F(LiveScripted, ConvertsOtherFormatsWithOneConverterPerFormat) {
    LiveTranscriber live;
    live.start({});
    for (int i = 0; i < 3; ++i) live.append(audio(2048, 0.2f, 48000, 2));
    live.append(audio(441, 0.2f, 44100, 1));
    live.append(audio(160, 0.3f));                     // already the recogniser's format: copied as it is
    live.append(AudioBuffer{nullptr, 160, 1, 16000});  // no float samples: dropped
    live.finish();
    EXPECT_EQ(speech->resamplersMade(), 2);
    const std::vector<float> fed = speech->fed();
    ASSERT_EQ(fed.size(), 3u * 683u + 441u / 2u + 1u + 160u);
    EXPECT_EQ(fed.back(), 0.3f);
}

TEST(LiveReal, SpeechFedLiveGrowsTheTextAndEndsInATranscript) {
    TestHome::renew();
    const QString first = Recording::speak(QStringLiteral("one"), QStringLiteral("we need to buy milk bread and eggs"));
    const QString second =
        Recording::speak(QStringLiteral("two"), QStringLiteral("let me know if you have any questions"));
    ASSERT_FALSE(first.isEmpty());
    ASSERT_FALSE(second.isEmpty());
    std::vector<float> samples = Recording::samples(first, 48000);
    const std::vector<float> more = Recording::samples(second, 48000);
    samples.insert(samples.end(), more.begin(), more.end());
    ASSERT_GT(samples.size(), 48000u);

    Seen seen;
    LiveTranscriber live;
    seen.attach(live);
    // Words the model cannot say, knows already, and knows but gives no chance (added to its search).
    live.start({QStringLiteral("Parlune"), QStringLiteral("eggs"), QStringLiteral("Marinello")});
    for (std::size_t at = 0; at < samples.size(); at += 2048) {
        if (at == 48000) live.addContext({QStringLiteral("Varano")});  // the open phrase is decoded again
        const int frames = static_cast<int>(std::min<std::size_t>(2048, samples.size() - at));
        live.append(AudioBuffer{samples.data() + at, frames, 1, 48000});
    }
    const std::optional<QString> text = live.finish();
    ASSERT_TRUE(text);
    EXPECT_GE(text->split(QLatin1Char(' '), Qt::SkipEmptyParts).size(), 3) << text->toStdString();
    std::lock_guard<std::mutex> hold(seen.mutex);
    EXPECT_GE(seen.texts.size(), 3);
    EXPECT_GE(seen.finals.size(), 1);
    EXPECT_EQ(seen.texts.last().trimmed(), *text);
    EXPECT_TRUE(TestHome::logLines().isEmpty());
}

}  // namespace
