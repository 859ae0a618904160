#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <csignal>
#include <future>
#include <thread>

#include "EngineFixture.h"
#include "core/Files.h"
#include "core/Http.h"
#include "model/LocalModel.h"
#include "support/StandInOllama.h"
#include "support/StandInRecord.h"

namespace {

QString dataFile(const char* name) { return QDir(Paths::dir()).filePath(QString::fromLatin1(name)); }

// The path is appended without a slash, so base must end in one. An empty key leaves the
// Authorization header out altogether, which lets a caller tell a missing key from a wrong one.
Http::Reply chatWith(const QString& base, const QByteArray& key) {
    Http::Request request;
    request.method = "POST";
    request.url = base + QStringLiteral("v1/chat/completions");
    request.headers = {{"Content-Type", "application/json"}};
    if (!key.isEmpty()) request.headers.append({"Authorization", "Bearer " + key});
    request.body = R"({"messages":[]})";
    request.timeout = 20;
    return Http::send(request);
}

}  // namespace

TEST(BuiltInEngineRules, ThreadsAreHalfTheProcessorsFromEightOnElseFour) {
    // Halving rounds down, so 15 gives 7. 6 and 7 would give 3 but stay at 4, and 8 is the first
    // count where half reaches 4 by itself.
    const QList<QPair<int, int>> cases{{1, 4}, {6, 4}, {7, 4}, {8, 4}, {10, 5}, {16, 8}, {15, 7}};
    for (const auto& [processors, threads] : cases)
        EXPECT_EQ(BuiltInEngine::threadCount(processors), threads) << processors << " processors";
}

TEST(BuiltInEngineRules, TheKeyIsTwoUpperCaseUuidsAndStaysForTheRun) {
    const QString key = BuiltInEngine::apiKey();
    // The two UUIDs follow each other with no separator, 72 characters in all. \A and \z tie the
    // match to the whole text; a $ at the end would let a trailing newline through.
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("\\A([0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}){2}\\z"))
            .match(key)
            .hasMatch())
        << qPrintable(key);
    // A running server holds the key it was started with, so a second call that made a new one
    // would lock the program out of its own engine.
    EXPECT_EQ(BuiltInEngine::apiKey(), key);
}

TEST(BuiltInEngineRules, AListenerCountsOnlyForTheProcessThatHoldsIt) {
    StandInOllama server;  // listening in this process
    EXPECT_TRUE(ChildProcess::holdsListener(::getpid(), server.port()));
    QProcess sleeper;
    sleeper.start(QStringLiteral("sleep"), {QStringLiteral("60")});
    ASSERT_TRUE(sleeper.waitForStarted());
    // The port is in use, but by this test and not by the sleeper: a check that only asked whether
    // someone listens there would wrongly say yes.
    EXPECT_FALSE(ChildProcess::holdsListener(pid_t(sleeper.processId()), server.port()));
    sleeper.kill();
    sleeper.waitForFinished();
    // Nothing listens on a port just handed out.
    EXPECT_FALSE(ChildProcess::holdsListener(::getpid(), BuiltInEngine::freePort()));
}

TEST_F(EngineTest, StartsTheWatchdogWithTheExactArgumentsAndAPrivateKey) {
    {
        // The file exists beforehand with wider rights because rewriting an existing file keeps
        // its old mode; the 0600 check further down would then fail. The inner block closes the
        // file before the engine starts.
        QFile earlier(dataFile("engine.key"));  // an earlier run's key, readable by all
        ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
        earlier.write("an earlier key");
        earlier.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther);
    }
    const std::optional<QString> base = engine->ensureRunning();
    ASSERT_TRUE(base);
    ASSERT_EQ(starts().size(), 1);
    const pid_t server = starts().first();
    const int port = portOf(*base);
    EXPECT_EQ(*base, QStringLiteral("http://127.0.0.1:%1/").arg(port));

    const QString key = dataFile("engine.key");
    // With sh -c, the word after the script becomes $0 and the rest "$@", so the script starts the
    // server in the background and keeps its pid in c. kill -0 sends no signal but tells whether a
    // process exists; every 5 s the loop asks this about the program (%1, here the test) and the
    // server, and ends the server once either is gone. The trap passes a terminate signal on, but
    // a shell runs a trap only after the current foreground command, so that can wait for the
    // sleep to end.
    const QString script =
        QStringLiteral(
            "\"$0\" \"$@\" & c=$!; trap 'kill $c 2>/dev/null; exit 0' TERM INT HUP; while kill -0 %1 "
            "2>/dev/null && kill -0 $c 2>/dev/null; do sleep 5; done; kill $c 2>/dev/null")
            .arg(::getpid());
    // Compared as a list, so the order counts as well as the values. These are 17 entries; with
    // /bin/sh, -c, the script and the program in front they make the 21 checked below.
    const QStringList serverArguments{
        QStringLiteral("-m"),
        modelPath(),
        QStringLiteral("--host"),
        QStringLiteral("127.0.0.1"),
        QStringLiteral("--port"),
        QString::number(port),
        QStringLiteral("--api-key-file"),
        key,
        QStringLiteral("-c"),
        QStringLiteral("8192"),
        QStringLiteral("-ngl"),
        QStringLiteral("99"),
        QStringLiteral("--parallel"),
        QStringLiteral("1"),
        QStringLiteral("--no-webui"),
        QStringLiteral("-t"),
        QString::number(ChildServer::threads()),
    };
    const nlohmann::json seen = record(server);
    EXPECT_EQ(strings(seen["arguments"]), serverArguments);
    const QStringList wrapper = strings(seen["parent"]);
    EXPECT_EQ(wrapper, (QStringList{QStringLiteral("/bin/sh"), QStringLiteral("-c"), script, standInProgram()} +
                        serverArguments));
    EXPECT_EQ(wrapper.size(), 21);  // the shell and its 20 arguments

    // The key: only in its private file, never on a command line or in the log.
    EXPECT_EQ(Files::read(key).value_or(QByteArray()), BuiltInEngine::apiKey().toUtf8());
    struct stat keyMode {};
    ASSERT_EQ(::stat(QFile::encodeName(key).constData(), &keyMode), 0);
    // The mask drops the file type bits that st_mode also carries, leaving the permissions: read
    // and write for the owner, nothing for others.
    EXPECT_EQ(keyMode.st_mode & 0777, 0600u);
    struct stat folder {};
    ASSERT_EQ(::stat(QFile::encodeName(Paths::dir()).constData(), &folder), 0);
    EXPECT_EQ(folder.st_mode & 0777, 0700u);
    for (const QString& argument : wrapper) EXPECT_FALSE(argument.contains(BuiltInEngine::apiKey()));
    for (const QString& line : TestHome::logLines()) EXPECT_FALSE(line.contains(BuiltInEngine::apiKey()));

    // The pid file names the watchdog; the log names the program once and the model that came up.
    const pid_t watchdog = pid_t(Files::read(dataFile("engine.pid")).value_or("0").toInt());
    // The server reported this same command line for its parent, so the pid file leads to the
    // shell above the server and not to the server itself.
    EXPECT_EQ(ChildProcess::commandLine(watchdog), wrapper);
    EXPECT_EQ(linesStarting(QStringLiteral("built-in engine: using ")),
              QStringList{QStringLiteral("built-in engine: using ") + standInProgram()});
    const QStringList ready = linesStarting(QStringLiteral("built-in engine ready: "));
    ASSERT_EQ(ready.size(), 1);
    // The time taken differs from run to run, so only its form is fixed: digits, a point and one
    // decimal.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("\\Abuilt-in engine ready: Qwen3 4B in \\d+\\.\\ds\\z"))
                    .match(ready[0])
                    .hasMatch())
        << qPrintable(ready[0]);

    // The server takes this run's key and nothing else.
    EXPECT_EQ(chatWith(*base, BuiltInEngine::apiKey().toUtf8()).status, 200);
    // A wrong key and a missing one are tried separately, since a server could refuse the one and
    // let the other pass.
    EXPECT_EQ(chatWith(*base, "wrong").status, 401);
    EXPECT_EQ(chatWith(*base, QByteArray()).status, 401);
}

TEST_F(EngineTest, LocalChatGoesThroughTheRunningEngineWithItsKey) {
    // Only a raw pointer is handed over; the fixture still owns the engine. It has to be taken
    // back before TearDown destroys the engine, or the shared pointer would dangle. The checks in
    // between are EXPECTs, so a failed one still reaches that line.
    BuiltInEngine::setShared(engine.get());
    LocalModel::resetForTests();
    LocalModel::check();
    EXPECT_EQ(LocalModel::backend(), LocalModel::Backend::builtIn);
    EXPECT_EQ(LocalModel::chat(QStringLiteral("Tidy."), QStringLiteral("hello"), 64, 0.2), QStringLiteral("{}"));
    EXPECT_EQ(LocalModel::chat(QStringLiteral("Tidy."), QStringLiteral("again"), 64, 0.2), QStringLiteral("{}"));
    BuiltInEngine::setShared(nullptr);
    ASSERT_EQ(starts().size(), 1);  // the second chat found it running
    const nlohmann::json seen = record(starts().first());
    EXPECT_EQ(seen["chat"], 2);
    // Together with the count of two chats this shows that both requests carried the right key at
    // the first try, not after a refusal and a retry.
    EXPECT_EQ(seen["refused"], 0);
}

TEST_F(EngineTest, ReadyOnTheFirstHealthyAnswer) {
    mode("unhealthy=3");
    ASSERT_TRUE(engine->ensureRunning());
    EXPECT_EQ(record(starts().first())["health"], 4);  // three 503s, then the 200
}

TEST_F(EngineTest, GivesUpAfterTwoHundredFortyHealthChecks) {
    ManualClock clock;
    mode("unhealthy=100000");
    // Time is read from the clock object before and after, so the result is the sum of the
    // engine's pauses: 239 * 0.25 = 59.75 s. There is one pause fewer than checks because none
    // follows the last.
    const double began = clock.monotonic();
    EXPECT_FALSE(engine->ensureRunning());
    // 240 checks with a quarter-second pause between them.
    EXPECT_DOUBLE_EQ(clock.monotonic() - began, 239 * 0.25);
    EXPECT_EQ(linesStarting(QStringLiteral("built-in engine didn't come up")),
              QStringList{QStringLiteral("built-in engine didn't come up (see engine.log)")});
    EXPECT_TRUE(QFileInfo::exists(dataFile("engine.pid")));  // kept until the next stop or launch
}

struct EndCase {
    const char* name;
    const char* mode;
    int healthChecks;  // seen by the stand-in before it ended; -1 when it never listened
};

// GoogleTest finds this by the argument's type and uses it in failure messages; without it the
// struct would be shown as raw bytes.
void PrintTo(const EndCase& c, std::ostream* os) { *os << c.name; }

class ServerEndsEarly : public EngineTest, public ::testing::WithParamInterface<EndCase> {};

// A server that has ended cannot become healthy, so the engine must not use up its full minute of
// checks. The failure is still logged once, as for a server that stays unhealthy.
TEST_P(ServerEndsEarly, StopsWaitingAtTheNextCheck) {
    PacedClock clock;
    mode(GetParam().mode);
    const double began = clock.monotonic();
    EXPECT_FALSE(engine->ensureRunning());
    EXPECT_LT(clock.monotonic() - began, 2.0);  // the end is seen at the next check, not at the watchdog's next look
    EXPECT_EQ(linesStarting(QStringLiteral("built-in engine didn't come up")).size(), 1);
    ASSERT_EQ(starts().size(), 1);
    if (GetParam().healthChecks >= 0) {
        EXPECT_EQ(record(starts().first())["health"], GetParam().healthChecks);
    }
}

// The last argument makes the test names, which must be unique and hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(BuiltInEngine, ServerEndsEarly,
                         ::testing::Values(EndCase{"FailsAtOnce", "fail", -1},
                                           EndCase{"DiesWhileLoading", "unhealthy=5,die=2", 2}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(EngineTest, StopsAfterThirtyIdleMinutesCountedFromTheLastUse) {
    PacedClock clock;
    ASSERT_TRUE(engine->ensureRunning());
    const pid_t server = starts().first();
    const QString idle = QStringLiteral("built-in engine stopped after 30 idle minutes (frees memory)");

    clock.advance(1000);
    ASSERT_TRUE(engine->ensureRunning());  // a use: the clock starts again from here
    EXPECT_EQ(starts().size(), 1);
    // The tick before this point, at 2,760 s, finds 1,760 s of idling, still under the 1,800
    // allowed. Had the second call not counted as a use, the engine would have stopped long
    // before.
    clock.advance(1790);  // 1,790 s since the use, 2,790 s since the start
    EXPECT_TRUE(linesStarting(idle).isEmpty());
    EXPECT_TRUE(ChildProcess::alive(server));
    clock.advance(30);  // the tick at 2,820 s: 1,820 s idle
    EXPECT_EQ(linesStarting(idle), QStringList{idle});
    EXPECT_TRUE(gone(server, 30));
    EXPECT_FALSE(QFileInfo::exists(dataFile("engine.pid")));
    // Ten more ticks' worth of time: a timer left running would log the stop again.
    clock.advance(600);
    EXPECT_EQ(linesStarting(idle).size(), 1);  // the timer went with the server
}

// Fixes the limit as "more than" 1,800 s. The tick at 1,800 s leaves the engine up, and the one at
// 1,860 s stops it.
TEST_F(EngineTest, AnIdleTickAtExactlyThirtyMinutesKeepsIt) {
    PacedClock clock;
    ASSERT_TRUE(engine->ensureRunning());
    const QString idle = QStringLiteral("built-in engine stopped after 30 idle minutes (frees memory)");
    clock.advance(1800);  // the 30th tick: 1,800 s idle, not more
    EXPECT_TRUE(linesStarting(idle).isEmpty());
    clock.advance(60);
    EXPECT_EQ(linesStarting(idle).size(), 1);
}

TEST_F(EngineTest, ConcurrentCallersShareOneStart) {
    // Slows the start so that the second call can arrive while the first is still under way; a
    // quick start would leave little to share.
    mode("delay=1");
    auto first = std::async(std::launch::async, [&] { return engine->ensureRunning(); });
    auto second = std::async(std::launch::async, [&] { return engine->ensureRunning(); });
    const std::optional<QString> a = first.get(), b = second.get();
    ASSERT_TRUE(a);
    // Equal addresses mean equal ports, so both callers were given the same server.
    EXPECT_EQ(a, b);
    EXPECT_EQ(starts().size(), 1);
}

// Without the model file the call fails before any process is started, hence the empty list. The
// failure must not be remembered: once the file is there, the same engine object starts normally.
TEST_F(EngineTest, AFailedStartIsTriedAgainByTheNextCall) {
    QFile::remove(modelPath());
    EXPECT_FALSE(engine->canRun());
    EXPECT_FALSE(engine->ensureRunning());
    EXPECT_TRUE(starts().isEmpty());
    installModel();
    EXPECT_TRUE(engine->canRun());
    EXPECT_TRUE(engine->ensureRunning());
    EXPECT_EQ(starts().size(), 1);
}

TEST_F(EngineTest, StopDuringAStartCallsItOffWithoutTouchingTheNextStart) {
    mode("delay=3");
    auto old = std::async(std::launch::async, [&] { return engine->ensureRunning(); });
    ASSERT_TRUE(waitFor([&] { return starts().size() == 1; }));
    engine->stop();           // e.g. the chosen model changed
    EXPECT_FALSE(old.get());  // the old start never comes up

    auto next = std::async(std::launch::async, [&] { return engine->ensureRunning(); });
    ASSERT_TRUE(waitFor([&] { return starts().size() == 2; }));
    // A caller arriving now joins the newer start: the old start's end did not clear its marker.
    auto joining = std::async(std::launch::async, [&] { return engine->ensureRunning(); });
    const std::optional<QString> a = next.get(), b = joining.get();
    ASSERT_TRUE(a);
    EXPECT_EQ(a, b);
    // Two and not three: the joining caller waited for the newer start and launched nothing
    // itself.
    EXPECT_EQ(starts().size(), 2);
    EXPECT_TRUE(gone(starts().first(), 30));
    // A start that was called off is not a failure, so the log must not report one.
    EXPECT_TRUE(linesStarting(QStringLiteral("built-in engine didn't come up")).isEmpty());
}

TEST_F(EngineTest, StopEndsTheServerAndRemovesThePidFile) {
    ASSERT_TRUE(engine->ensureRunning());
    engine->stop();
    EXPECT_FALSE(QFileInfo::exists(dataFile("engine.pid")));
    // Waiting here is enough for this test; the next one checks that the server is already gone
    // when stop() returns.
    EXPECT_TRUE(gone(starts().first(), 30));
    ASSERT_TRUE(engine->ensureRunning());  // the next use starts a new one
    EXPECT_EQ(starts().size(), 2);
}

// Asks alive() directly instead of gone(), which polls and would hide a late end. If the old
// server outlived stop(), two models would be in memory at once during a switch.
TEST_F(EngineTest, StopEndsTheServerAtOnceSoASwitchNeverRunsTwoModels) {
    ASSERT_TRUE(engine->ensureRunning());
    const pid_t first = starts().first();
    engine->stop();  // e.g. the chosen model changed
    // Gone when stop() returns, not after the watchdog's next look five seconds on.
    EXPECT_FALSE(ChildProcess::alive(first));
    ASSERT_TRUE(engine->ensureRunning());
    ASSERT_EQ(starts().size(), 2);
    EXPECT_FALSE(ChildProcess::alive(first));
    EXPECT_TRUE(ChildProcess::alive(starts().last()));
}

TEST_F(EngineTest, AStoppedServerIsKilledAfterTheGraceTimeAndSaysSo) {
    ASSERT_TRUE(engine->ensureRunning());
    const pid_t server = starts().first();
    ASSERT_EQ(::kill(server, SIGSTOP), 0);  // acts on no terminate signal now
    // kill() can return before the target has really stopped; calling stop() too early could let
    // the server still act on the terminate signal.
    ASSERT_TRUE(waitFor([&] { return StandInRecord::stopped(server); }, 10));
    engine->stop();
    // The grace time plus one second of slack for the kill to take effect.
    EXPECT_TRUE(gone(server, ChildServer::killWait + 1));
    EXPECT_EQ(
        linesStarting(QStringLiteral("built-in engine did not end")),
        QStringList{
            QStringLiteral("built-in engine did not end within 2 s of the terminate signal; killed (%1)").arg(server)});
}

TEST_F(EngineTest, GetsOnlyThePathHomeLanguageAndAPassiveThreadPolicy) {
    // Both are set before the start, so a server that simply inherited this process's environment
    // would show them in its record.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/tmp/not-for-servers");
    qputenv("DISPLAY", ":99");
    ASSERT_TRUE(engine->ensureRunning());
    QStringList names;
    // Keeps what stands before the first equals sign, so a value that contains one itself does no
    // harm.
    for (const QString& variable : strings(record(starts().first())["environment"]))
        names << variable.section(QLatin1Char('='), 0, 0);
    names.sort();
    // PWD is the watchdog shell's own.
    QStringList expected{QStringLiteral("HOME"), QStringLiteral("OMP_NUM_THREADS"), QStringLiteral("OMP_WAIT_POLICY"),
                         QStringLiteral("PWD")};
    // These two are passed on only if this process has them, so the expected list depends on the
    // machine running the test.
    for (const char* kept : {"LANG", "PATH"})
        if (qEnvironmentVariableIsSet(kept)) expected << QString::fromLatin1(kept);
    expected.sort();
    EXPECT_EQ(names, expected);
    EXPECT_TRUE(strings(record(starts().first())["environment"]).contains(QStringLiteral("OMP_WAIT_POLICY=PASSIVE")));
    // The environment belongs to the whole test process, so the variables would otherwise reach
    // the tests that follow.
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    qunsetenv("DISPLAY");
}

TEST_F(EngineTest, TheLastStartsLogIsKept) {
    mode("fail");
    EXPECT_FALSE(engine->ensureRunning());
    // Replaces whatever the failed start left with a known text, which can then be recognised in
    // engine.log.1 after the next start has moved it there.
    Files::writeAtomic(dataFile("engine.log"), "the first start's reason\n");
    mode("");
    ASSERT_TRUE(engine->ensureRunning());
    EXPECT_EQ(Files::read(dataFile("engine.log.1")), QByteArray("the first start's reason\n"));
}

TEST_F(EngineTest, FindsTheProgramInTheSettingThenOnThePath) {
    QTemporaryDir empty;
    const QByteArray path = qgetenv("PATH");
    // An empty folder as the whole PATH keeps a copy of the program installed on the machine from
    // being found.
    qputenv("PATH", empty.path().toUtf8());
    Settings::shared().remove(QStringLiteral("engineBinary"));
    EXPECT_FALSE(engine->binary());
    EXPECT_FALSE(engine->canRun());
    EXPECT_FALSE(engine->ensureRunning());
    Settings::shared().set(QStringLiteral("engineBinary"), empty.path() + QStringLiteral("/llama-server"));
    EXPECT_FALSE(engine->binary());  // a setting naming no program is passed over

    // The empty folder comes first, so the search has to go on past a folder without the program.
    // The setting still names a missing file, which makes this the fallback case too.
    qputenv("PATH", empty.path().toUtf8() + ":" + QFileInfo(standInProgram()).absolutePath().toUtf8());
    EXPECT_EQ(engine->binary(), standInProgram());
    qputenv("PATH", path);
    // With no program there was no start, so the failed ensureRunning() must not be logged as an
    // engine that didn't come up.
    EXPECT_TRUE(TestHome::logLines().filter(QStringLiteral("didn't come up")).isEmpty());
}

// The watchdog looks at the pid of the program that started the engine. That program has to be
// killed here, so it is a separate process and not the test itself.
TEST_F(EngineTest, TheWatchdogEndsTheServerWhenItsProgramIsKilled) {
    Settings::shared().sync();  // the parent reads the same settings file
    QProcess parent;
    parent.start(QStringLiteral(PARLUNE_BINARY_DIR "/tests/standin/engine_parent"), {});
    ASSERT_TRUE(parent.waitForStarted());
    // Looks for a buffered line first, since waitForReadyRead() reports only new data. It also
    // asks again after each read, because a read may bring just part of the line.
    ASSERT_TRUE(
        waitFor([&] { return parent.canReadLine() || (parent.waitForReadyRead(100) && parent.canReadLine()); }));
    const QString base = QString::fromUtf8(parent.readLine()).trimmed();
    ASSERT_TRUE(base.startsWith(QStringLiteral("http://127.0.0.1:"))) << qPrintable(base);
    ASSERT_EQ(starts().size(), 1);
    const pid_t server = starts().first();
    ASSERT_TRUE(ChildProcess::alive(server));

    parent.kill();  // SIGKILL: no quit, no stop()
    parent.waitForFinished();
    // The watchdog looks every 5 s; allow for a loaded machine.
    EXPECT_TRUE(gone(server, 20));
}

TEST_F(EngineTest, ALeftoverWatchdogFromAnEarlierRunIsStopped) {
    ASSERT_TRUE(engine->ensureRunning());
    const pid_t server = starts().first();
    // Read before the clean-up, which removes the file. The log line is expected to carry this
    // pid, the watchdog's, and not the server's.
    const QByteArray watchdog = Files::read(dataFile("engine.pid")).value_or(QByteArray());
    BuiltInEngine::cleanUpStale();  // as a new launch would
    EXPECT_EQ(linesStarting(QStringLiteral("stopped a leftover")),
              QStringList{QStringLiteral("stopped a leftover built-in engine (") + QString::fromUtf8(watchdog) + ')'});
    EXPECT_FALSE(QFileInfo::exists(dataFile("engine.pid")));
    EXPECT_TRUE(gone(server, 30));
}

// The parameter says whether the dead watchdog's pid file is still there at the next launch.
class OrphanedServer : public EngineTest, public ::testing::WithParamInterface<bool> {};

TEST_P(OrphanedServer, IsStoppedAtLaunchByItsCommandLine) {
    const bool keepPidFile = GetParam();
    ASSERT_TRUE(engine->ensureRunning());
    const pid_t server = starts().first();
    const pid_t watchdog = pid_t(Files::read(dataFile("engine.pid")).value_or("0").toInt());
    // Has to end the test at once: a missing or unreadable pid file gives 0 here, and kill(0, ...)
    // would signal the whole process group, this test included.
    ASSERT_GT(watchdog, 0);
    ::kill(watchdog, SIGKILL);  // the watchdog died with the program: nothing ends its server
    ASSERT_TRUE(gone(watchdog, 10));
    ASSERT_TRUE(ChildProcess::alive(server));
    // With the file, its pid leads to a dead watchdog; without it, there is no pid to go by. In
    // both cases the server has to be found in another way.
    if (!keepPidFile) QFile::remove(dataFile("engine.pid"));

    BuiltInEngine::cleanUpStale();  // as a new launch would
    // The pid logged is the server's own this time, as no watchdog is left to stop.
    EXPECT_EQ(linesStarting(QStringLiteral("stopped a leftover")),
              QStringList{QStringLiteral("stopped a leftover built-in engine (%1)").arg(server)});
    EXPECT_TRUE(gone(server, 5));
    EXPECT_FALSE(QFileInfo::exists(dataFile("engine.pid")));
}

INSTANTIATE_TEST_SUITE_P(BuiltInEngine, OrphanedServer, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "WithItsPidFile" : "WithoutAPidFile"; });

// A running process that is none of the engine's, to be put into the pid file.
struct Stranger {
    const char* name;
    const char* program;
    QStringList arguments;
};

void PrintTo(const Stranger& c, std::ostream* os) { *os << c.name; }

class UnrelatedProcess : public EngineTest, public ::testing::WithParamInterface<Stranger> {};

// Plays a pid that was given to another process after the earlier run ended. The file is out of
// date and goes, but the process it names must not be signalled.
TEST_P(UnrelatedProcess, IsLeftAloneAndThePidFileRemoved) {
    QProcess other;
    other.start(QString::fromLatin1(GetParam().program), GetParam().arguments);
    ASSERT_TRUE(other.waitForStarted());
    ASSERT_TRUE(Files::writeAtomic(dataFile("engine.pid"), QByteArray::number(other.processId())));
    BuiltInEngine::cleanUpStale();
    EXPECT_FALSE(QFileInfo::exists(dataFile("engine.pid")));
    EXPECT_TRUE(linesStarting(QStringLiteral("stopped a leftover")).isEmpty());
    // False means still running after 300 ms, which gives a signal sent by mistake time to show
    // its effect.
    EXPECT_FALSE(other.waitForFinished(300));
    EXPECT_EQ(other.state(), QProcess::Running);
    other.kill();
    other.waitForFinished();
}

INSTANTIATE_TEST_SUITE_P(
    BuiltInEngine, UnrelatedProcess,
    ::testing::Values(Stranger{"Sleep", "sleep", {QStringLiteral("60")}},
                      // a shell: its name ends in "sh", but it is no watchdog of ours
                      Stranger{"Shell", "/bin/sh", {QStringLiteral("-c"), QStringLiteral("sleep 60")}},
                      // our program's name, started on other files
                      Stranger{"OtherServer",
                               PARLUNE_BINARY_DIR "/tests/standin/llama-server",
                               {QStringLiteral("-m"), QStringLiteral("/tmp/x.gguf"), QStringLiteral("--port"),
                                QStringLiteral("0"), QStringLiteral("--api-key-file"), QStringLiteral("/dev/null")}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(EngineTest, APidFileThatIsNoNumberIsKept) {
    // "12x" begins with digits but is not a number as a whole; reading it as 12 would point the
    // clean-up at some unrelated process. Unlike a file with a stranger's pid, these files stay.
    for (const QByteArray& text : {QByteArray("abc"), QByteArray(""), QByteArray("12x")}) {
        ASSERT_TRUE(Files::writeAtomic(dataFile("engine.pid"), text));
        BuiltInEngine::cleanUpStale();
        EXPECT_TRUE(QFileInfo::exists(dataFile("engine.pid"))) << text.constData();
    }
    EXPECT_TRUE(linesStarting(QStringLiteral("stopped a leftover")).isEmpty());
}
