#include <gtest/gtest.h>

#include <QFile>
#include <algorithm>
#include <chrono>

#include "e2e/DictationRig.h"
#include "linux/process/ChildProcess.h"
#include "support/StandInOllama.h"
#include "support/TargetApp.h"

namespace {

using namespace DictationRigText;

class DictationE2ETest : public DictationRig {
protected:
    void SetUp() override {
        DictationRig::SetUp();
        if (HasFatalFailure()) return;
        target = rig->target();
        ASSERT_TRUE(target) << rig->error().toStdString();
        ASSERT_TRUE(target->set(QStringLiteral("box"), QString()));
        ASSERT_TRUE(target->send(QStringLiteral("focus box")));
    }

    // Starts parlune on the rig, then brings the target forward.
    void launch(const QString& ollamaBase = QStringLiteral("http://127.0.0.1:9/")) {
        startParlune(ollamaBase);
        if (HasFatalFailure()) return;
        bringForward(target->pid(), [&] { return target->state().focus != QLatin1String("none"); });
    }

    TargetApp* target = nullptr;
};

TEST_F(DictationE2ETest, SpokenWordsAreTypedArchivedAndLoggedAndTheClipboardPutBack) {
    ASSERT_TRUE(rig->setClipboardElsewhere(QStringLiteral("the user's own clipboard")));
    launch();
    dictate(questionPhrase);
    waitForCaptures(1);
    const Capture capture = captures().first();
    ASSERT_TRUE(capture.typed);
    ASSERT_TRUE(
        target->waitFor([&](const TargetState& s) { return s.box.trimmed() == capture.typed->trimmed(); }, 30000))
        << "box: " << target->state().box.toStdString() << " typed: " << capture.typed->toStdString();
    EXPECT_GE(wordsIn(capture.text, questionPhrase), 2) << capture.text.toStdString();
    EXPECT_EQ(capture.mode, QStringLiteral("groom"));
    EXPECT_FALSE(capture.app.isEmpty());
    EXPECT_NE(capture.app, QStringLiteral("?"));
    EXPECT_TRUE(
        Desktop::waitFor([&] { return rig->clipboardText() == QStringLiteral("the user's own clipboard"); }, 30000))
        << rig->clipboardText().value_or("<none>").toStdString();
    const QString history = QString::fromUtf8(Files::read(Paths::historyReadable()).value_or(QByteArray()));
    EXPECT_TRUE(history.contains(capture.text)) << history.toStdString();
    const QString log = logText();
    EXPECT_TRUE(log.contains(" heard ")) << log.toStdString();
    EXPECT_TRUE(log.contains(" written up in ")) << log.toStdString();
}

// The talk command a desktop key runs (`parlune --talk`, from a launch of its own) starts a hands-free
// dictation in the running program and, run again, finishes it: the words land in the program in front.
TEST_F(DictationE2ETest, TheTalkCommandStartsAndFinishesAHandsFreeDictation) {
    launch();
    const auto command = [&] {
        QProcess talk;
        talk.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        talk.start(QStringLiteral(PARLUNE_BINARY_DIR "/src/app/parlune"), {QStringLiteral("--talk")});
        return talk.waitForFinished(30000) && talk.exitStatus() == QProcess::NormalExit && talk.exitCode() == 0;
    };
    const QString wav = QDir(TestHome::root()).filePath(QStringLiteral("said.wav"));
    ASSERT_EQ(QProcess::execute("espeak-ng", {"-v", "en-us", "-s", "150", "-w", wav, questionPhrase}), 0);
    ASSERT_TRUE(command()) << "the first command was answered";
    ASSERT_TRUE(Desktop::waitFor([] { return logText().contains(QStringLiteral(" listening (")); })) << logText().toStdString();
    EXPECT_TRUE(logText().contains(QStringLiteral(" command: talk\n")));
    ASSERT_TRUE(audio->play(wav));
    ASSERT_TRUE(audio->waitPlayed());
    Desktop::waitFor([] { return false; }, 800);  // the recording's tail
    ASSERT_TRUE(command()) << "the second command was answered";
    waitForCaptures(1);
    const Capture capture = captures().first();
    EXPECT_GE(wordsIn(capture.text, questionPhrase), 2) << capture.text.toStdString();
    ASSERT_TRUE(capture.typed);
    EXPECT_TRUE(
        target->waitFor([&](const TargetState& s) { return s.box.trimmed() == capture.typed->trimmed(); }, 30000))
        << "box: " << target->state().box.toStdString();
    EXPECT_EQ(logText().count(QStringLiteral(" launch: Parlune started\n")), 1) << "the commands started no second one";
}

TEST_F(DictationE2ETest, TheStandInEnginesAnswerIsTypedAndAnUnfaithfulOneRefused) {
    StandInOllama ollama;
    const QString answer = QStringLiteral("One, two, three, four, five.");
    ollama.replies({QString::fromStdString(nlohmann::json({{"text", answer.toStdString()}}).dump())});
    launch(ollama.base());
    dictate(countPhrase);
    waitForCaptures(1);
    const Capture first = captures().first();
    ASSERT_TRUE(target->waitFor([&](const TargetState& s) { return !s.box.trimmed().isEmpty(); }, 30000));
    EXPECT_FALSE(ollama.requests(QStringLiteral("/api/chat")).isEmpty());
    EXPECT_EQ(target->state().box.trimmed(), first.typed->trimmed());

    const QString added = answer + QStringLiteral(" And please bring the quarterly budget to the meeting.");
    ollama.replies({QString::fromStdString(nlohmann::json({{"text", added.toStdString()}}).dump())});
    ASSERT_TRUE(target->set(QStringLiteral("box"), QString()));
    dictate(countPhrase);
    waitForCaptures(2);
    const Capture second = captures().first();
    EXPECT_FALSE(second.text.contains(QLatin1String("budget"))) << second.text.toStdString();
    ASSERT_TRUE(target->waitFor([&](const TargetState& s) { return !s.box.trimmed().isEmpty(); }, 30000))
        << logText().toStdString();
    EXPECT_FALSE(target->state().box.contains(QLatin1String("budget")));
}

// The recogniser here is the stand-in speech server, which hears the trigger word for word.
TEST_F(DictationE2ETest, AVoiceShortcutsTriggerTypesItsSnippet) {
    const QString snippet = QStringLiteral("Questions welcome: mail me at anna@example.org");
    QFile shortcuts(Paths::file(QStringLiteral("shortcuts.json")));
    ASSERT_TRUE(shortcuts.open(QIODevice::WriteOnly));
    shortcuts.write(R"([{"id": "6F1C7A52-8E4D-4B55-9C3B-1D2E3F405162", "trigger": "my contact line", "text": ")" +
                    snippet.toUtf8() + R"("}])");
    shortcuts.close();
    useStandInSpeech(QStringLiteral("My contact line."));
    launch();
    dictate(shortPhrase);
    waitForCaptures(1);
    const Capture capture = captures().first();
    EXPECT_EQ(capture.mode, QStringLiteral("shortcut")) << "heard: " << capture.raw.toStdString();
    EXPECT_EQ(capture.typed, snippet);
    EXPECT_TRUE(target->waitFor([&](const TargetState& s) { return s.box == snippet; }, 30000))
        << target->state().box.toStdString();
}

// Through the stand-in speech server as well.
TEST_F(DictationE2ETest, ASpokenCommandTeachesAWordAndTypesNothing) {
    useStandInSpeech(QStringLiteral("Remember the word Kubernetes."));
    launch();
    dictate(shortPhrase);
    ASSERT_TRUE(Desktop::waitFor([] { return logText().contains(" taught a word by voice\n"); }, 90000))
        << logText().toStdString();
    const QString words = QString::fromUtf8(Files::read(Paths::words()).value_or(QByteArray()));
    EXPECT_TRUE(words.contains(QLatin1String("\"Kubernetes\""))) << words.toStdString();
    Desktop::waitFor([] { return false; }, 1000);
    EXPECT_TRUE(target->state().box.isEmpty()) << target->state().box.toStdString();
    EXPECT_TRUE(captures().isEmpty());
}

TEST_F(DictationE2ETest, ASpokenToDoIsFiledUnderItsDayAndTypesNothing) {
    useStandInSpeech(QStringLiteral("Add milk to my to-do list for Friday."));
    launch();
    dictate(shortPhrase);
    const QString file = Paths::file(QStringLiteral("todos.json"));
    ASSERT_TRUE(Desktop::waitFor([&] { return QFile::exists(file); }, 90000)) << logText().toStdString();
    const auto doc = nlohmann::json::parse(Files::read(file).value_or(QByteArray()).toStdString(), nullptr, false);
    ASSERT_TRUE(doc.is_array() && doc.size() == 1) << doc.dump();
    QDate friday = QDate::currentDate().addDays(1);
    while (friday.dayOfWeek() != Qt::Friday) friday = friday.addDays(1);
    EXPECT_EQ(doc[0].value("text", ""), "Milk");
    EXPECT_EQ(doc[0].value("day", ""), friday.toString(QStringLiteral("yyyy-MM-dd")).toStdString());
    EXPECT_TRUE(logText().contains(QStringLiteral(" today: to-do added by voice for Friday\n")));
    Desktop::waitFor([] { return false; }, 1000);
    EXPECT_TRUE(target->state().box.isEmpty()) << target->state().box.toStdString();
    EXPECT_TRUE(captures().isEmpty());
}

TEST_F(DictationE2ETest, WithFocusOnAButtonNothingIsTypedAndTheTextIsOnTheClipboard) {
    launch();
    ASSERT_TRUE(target->send(QStringLiteral("focus button")));
    dictate(countPhrase);
    waitForCaptures(1);
    const Capture capture = captures().first();
    EXPECT_TRUE(capture.mode.endsWith(QStringLiteral(" · not typed (no text box)")))
        << capture.mode.toStdString() << "\n"
        << logText().toStdString();
    EXPECT_TRUE(Desktop::waitFor([&] { return rig->clipboardText() == capture.typed; }, 30000))
        << rig->clipboardText().value_or("<none>").toStdString();
    EXPECT_TRUE(target->state().box.isEmpty());
}

TEST_F(DictationE2ETest, ATapRecordsNothing) {
    launch();
    ASSERT_TRUE(XDriver::xdotool({"keydown", "shift+super", "sleep", "0.1", "keyup", "shift+super"}));
    Desktop::waitFor([] { return false; }, 3000);
    EXPECT_TRUE(captures().isEmpty());
    EXPECT_TRUE(target->state().box.isEmpty());
    EXPECT_FALSE(logText().contains(" heard ")) << logText().toStdString();
    // The next dictation still works.
    dictate(countPhrase);
    waitForCaptures(1);
}

// A name shown in the window in front reaches the recogniser's contextual words and the engine's
// instructions, and the typed text that uses it is checked and counted.
TEST_F(DictationE2ETest, ANameOnTheScreenReachesTheRecogniserAndTheEngine) {
    // The caret at the start: the name is on the screen but not in the text before the cursor.
    ASSERT_TRUE(target->set(QStringLiteral("box"), QStringLiteral("Hi Sarah, the Acme Corp rollout starts next week")));
    ASSERT_TRUE(target->send(QStringLiteral("select 0 0")));
    useStandInSpeech(QStringLiteral("please send the rollout notes to sarah before friday"));
    StandInOllama ollama;
    const QString answer = QStringLiteral("Please send the rollout notes to Sarah before Friday.");
    ollama.replies({QString::fromStdString(nlohmann::json({{"text", answer.toStdString()}}).dump())});
    launch(ollama.base());
    dictate(questionPhrase);
    waitForCaptures(1);
    ASSERT_TRUE(Desktop::waitFor([] { return logText().contains(" fix offers: "); }, 60000)) << logText().toStdString();

    bool inPrompt = false;
    for (const nlohmann::json& request : StandInWhisper::requests())
        inPrompt |= QString::fromStdString(request["fields"].value("prompt", std::string())).contains("Sarah");
    EXPECT_TRUE(inPrompt) << "whisper requests: " << StandInWhisper::requests().size();
    bool inInstructions = false;
    for (const StandInServer::Recorded& chat : ollama.requests(QStringLiteral("/api/chat")))
        inInstructions |= QString::fromStdString(chat.json()["messages"][0]["content"].get<std::string>())
                              .contains(QLatin1String("Sarah"));
    EXPECT_TRUE(inInstructions);

    const QString log = logText();
    EXPECT_TRUE(log.contains(" mirror: used ")) << log.toStdString();
    EXPECT_TRUE(log.contains(" sense check ")) << log.toStdString();
    EXPECT_TRUE(
        target->waitFor([](const TargetState& s) { return s.box.contains(QLatin1String("Sarah before")); }, 30000))
        << target->state().box.toStdString();
}

// A word being practised, said in a dictation, raises the word bubble.
TEST_F(DictationE2ETest, APractisedWordSaidRaisesTheWordBubble) {
    ASSERT_TRUE(Files::writeAtomic(Paths::file("vocabulary.json"),
                                   R"({"learning":[{"word":"lantern","meaning":"a light","example":"",)"
                                   R"("added":800000000}],"ideas":{},"suggestions":[],"suggestedWeek":""})"));
    useStandInSpeech(QStringLiteral("the lantern is lit"));
    launch();
    dictate(shortPhrase);
    waitForCaptures(1);
    EXPECT_TRUE(Desktop::waitFor([] { return logText().contains(" new words used: 1\n"); }, 30000))
        << logText().toStdString();
}

// ---- The speech server at its edges: the words land within the phrase's wait, and Parlune goes on ----

struct ServerEdge {
    const char* name;
    nlohmann::json answer;  // the server's answer to the dictation
    bool stopped;           // the server and its helpers are stopped (SIGSTOP) while the user speaks
    bool heardByServer;     // the server's words land; otherwise PocketSphinx's
};

void PrintTo(const ServerEdge& edge, std::ostream* os) { *os << edge.name; }

class SpeechServerEdgeTest : public DictationE2ETest, public ::testing::WithParamInterface<ServerEdge> {
protected:
    void TearDown() override {
        DictationE2ETest::TearDown();
        // What the test stopped never outlives it, whatever failed.
        for (const pid_t pid : stopped)
            if (ChildProcess::alive(pid)) {
                ::kill(pid, SIGCONT);
                ::kill(pid, SIGKILL);
            }
    }
    QList<pid_t> stopped;
};

TEST_P(SpeechServerEdgeTest, TheWordsLandWithinThePhrasesWaitAndParluneGoesOn) {
    const ServerEdge& edge = GetParam();
    useStandInSpeech(QString());
    StandInWhisper::answers(nlohmann::json::array({edge.answer}));
    launch();
    // The server loads at launch; it is up before the talk key goes down.
    ASSERT_TRUE(Desktop::waitFor(
        [] {
            const QList<pid_t> starts = StandInWhisper::starts();
            return !starts.isEmpty() && StandInWhisper::record(starts.last()).value("health", 0) > 0;
        },
        30000))
        << logText().toStdString();
    dictate(countPhrase, [&] {
        if (!edge.stopped) return;
        stopped = StandInWhisper::serverAndHelpers(StandInWhisper::starts().last());
        for (const pid_t pid : stopped) EXPECT_EQ(::kill(pid, SIGSTOP), 0) << pid;
    });
    ASSERT_TRUE(target->waitFor([](const TargetState& s) { return !s.box.trimmed().isEmpty(); }, 30000))
        << logText().toStdString();
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - keyUp).count();
    // The phrase's wait is max(3 s, twice its length), and its text comes within that and half a second
    // of the key's release; the write-up and the typing after it get a second more. The phrase is the
    // audio the server was sent, or at most what was recorded while the key was held.
    const QList<nlohmann::json> sent = StandInWhisper::requests();
    const double phrase = sent.isEmpty() ? std::chrono::duration<double>(keyUp - keyDown).count()
                                         : sent.last().value("samples", 0.0) / 16000;
    EXPECT_LT(took, std::max(3.0, 2 * phrase) + 0.5 + 1.0) << "phrase " << phrase << " s\n" << logText().toStdString();

    waitForCaptures(1);
    const Capture capture = captures().first();
    if (edge.heardByServer)
        EXPECT_EQ(capture.raw, QStringLiteral("One, two, three, four, five.")) << "its words were kept";
    else  // what PocketSphinx made of the rig's microphone, which it hears less well than the server
        EXPECT_GE(capture.raw.split(QLatin1Char(' '), Qt::SkipEmptyParts).size(), 2) << capture.raw.toStdString();
    ASSERT_TRUE(capture.typed);
    EXPECT_EQ(target->state().box.trimmed(), capture.typed->trimmed());
    EXPECT_EQ(logText().count(QStringLiteral("; PocketSphinx takes the rest of this dictation")),
              edge.heardByServer ? 0 : 1)
        << logText().toStdString();
    // A stopped server and its helper are ended in the background.
    for (const pid_t pid : std::as_const(stopped))
        EXPECT_TRUE(Desktop::waitFor([pid] { return !ChildProcess::alive(pid); }, 10000)) << "left stopped: " << pid;
    // Parlune still runs and answers: a second launch hands over to it and ends.
    ASSERT_EQ(parlune.state(), QProcess::Running);
    QProcess again;
    again.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    again.start(QStringLiteral(PARLUNE_BINARY_DIR "/src/app/parlune"), {});
    ASSERT_TRUE(again.waitForFinished(30000));
    EXPECT_EQ(again.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(again.exitCode(), 0) << "answered by the running one";
    EXPECT_EQ(logText().count(QStringLiteral(" launch: Parlune started\n")), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Speech, SpeechServerEdgeTest,
    ::testing::Values(ServerEdge{"NullFigures", {{"text", "One, two, three, four, five."}, {"nulls", true}}, false, true},
                      ServerEdge{"NoAnswer", {{"hang", true}}, false, false},
                      ServerEdge{"StoppedWithItsHelper", {{"text", "One, two, three, four, five."}}, true, false}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- A quit at each step of a dictation ends the program in order, and loses nothing said ----

class QuitDuringDictationTest : public DictationE2ETest {
protected:
    // SIGTERM (or `signal`) now: the program ends, in order unless killed, whatever the run was doing.
    void quitNow(int signal = SIGTERM) {
        ASSERT_EQ(::kill(pid_t(parlune.processId()), signal), 0);
        ASSERT_TRUE(parlune.waitForFinished(15000)) << "still running after the signal\n" << logText().toStdString();
        if (signal == SIGKILL) return;
        // A crash at quit is only explained by what the program was doing: say it with the failure.
        EXPECT_EQ(parlune.exitStatus(), QProcess::NormalExit) << logText().toStdString();
        EXPECT_EQ(parlune.exitCode(), 0) << logText().toStdString();
        EXPECT_TRUE(logText().contains(" quit: bye\n")) << logText().toStdString();
    }
    // The talk key held while `phrase` plays, and not let go.
    void speakWithoutLettingGo(const QString& phrase) {
        const QString wav = QDir(TestHome::root()).filePath(QStringLiteral("said.wav"));
        ASSERT_TRUE(QProcess::execute("espeak-ng", {"-v", "en-us", "-s", "150", "-w", wav, phrase}) == 0);
        ASSERT_TRUE(XDriver::xdotool({"keydown", "shift+super"}));
        ASSERT_TRUE(Desktop::waitFor([] { return logText().contains(QStringLiteral(" listening (")); }))
            << logText().toStdString();
        ASSERT_TRUE(audio->play(wav));
        ASSERT_TRUE(audio->waitPlayed());
    }
    static QStringList leftInWork() {
        return QDir(Paths::file(QStringLiteral("work"))).entryList({QStringLiteral("parlune-*.m4a")}, QDir::Files);
    }
};

class QuitWhileListeningTest : public QuitDuringDictationTest, public ::testing::WithParamInterface<int> {};

TEST_P(QuitWhileListeningTest, TheRecordingIsKeptAtTheNextLaunch) {
    launch();
    speakWithoutLettingGo(countPhrase);
    quitNow(GetParam());
    ASSERT_TRUE(XDriver::xdotool({"keyup", "shift+super"}));
    EXPECT_EQ(leftInWork().size(), 1) << "the recording is in the work folder, not lost";
    EXPECT_TRUE(QDir::temp().entryList({QStringLiteral("parlune-*.m4a")}, QDir::Files).isEmpty());
    launch();
    waitForCaptures(1);
    EXPECT_EQ(captures().first().mode, QStringLiteral("recovered · not transcribed"));
    EXPECT_GT(captures().first().seconds.value_or(0), 0.5);
    EXPECT_TRUE(leftInWork().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Signals, QuitWhileListeningTest, ::testing::Values(SIGTERM, SIGKILL),
                         [](const auto& info) { return info.param == SIGTERM ? "Term" : "Kill"; });

TEST_F(QuitDuringDictationTest, WhileTheSpeechServerHasNotAnswered) {
    useStandInSpeech(QString());
    StandInWhisper::answers(nlohmann::json::array({{{"hang", true}}}));
    launch();
    dictate(shortPhrase);
    ASSERT_TRUE(Desktop::waitFor([] { return !StandInWhisper::requests().isEmpty(); }, 60000))
        << logText().toStdString();
    quitNow();
}

// On one CPU Qt's own thread pool has one thread, which its painting shares out large fills to and
// waits for: the write-up stuck on servers that never answer must not hold it, or the window freezes
// and the quit never runs.
TEST_F(QuitDuringDictationTest, OnOneCPUTheWindowPaintsWhileTheServersHang) {
    pinToCpus = 1;
    useStandInSpeech(QString());
    StandInWhisper::answers(nlohmann::json::array({{{"hang", true}}}));
    StandInOllama ollama;
    ollama.script(QStringLiteral("/api/chat"), {StandInServer::Answer::never()});
    launch(ollama.base());
    dictate(shortPhrase);
    ASSERT_TRUE(Desktop::waitFor([] { return !StandInWhisper::requests().isEmpty(); }, 60000))
        << logText().toStdString();
    // The whole main window paints anew at a new size, with the write-up still waiting.
    const QString pid = QString::number(parlune.processId());
    ASSERT_EQ(rig->run("xdotool", {"search", "--pid", pid, "--name", "^Parlune$", "windowsize", "%@", "1100", "760"}),
              0);
    rig->activate(parlune.processId());
    Desktop::waitFor([] { return false; }, 1500);
    quitNow();
}

TEST_F(QuitDuringDictationTest, WhileTheEngineWritesUp) {
    StandInOllama ollama;
    ollama.script(QStringLiteral("/api/chat"), {StandInServer::Answer::never()});
    launch(ollama.base());
    dictate(countPhrase);
    ASSERT_TRUE(ollama.waitForRequests(QStringLiteral("/api/chat"), 1, 90)) << logText().toStdString();
    quitNow();
}

TEST_F(QuitDuringDictationTest, WhileASpokenCommandCopiesTheHighlight) {
    ASSERT_TRUE(target->set(QStringLiteral("box"), QStringLiteral("a long sentence to sum up")));
    useStandInSpeech(QStringLiteral("What is the crux of it?"));
    launch();
    dictate(shortPhrase);
    // The copy begins as soon as the words are heard.
    ASSERT_TRUE(Desktop::waitFor([] { return logText().contains(QStringLiteral(" heard ")); }, 60000))
        << logText().toStdString();
    quitNow();
}

}  // namespace
