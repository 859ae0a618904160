// The real program's command line and its one instance per data folder: launches at once, a running one
// that does not answer, and a stranger's socket where a launch looks for the running one.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>
#include <csignal>

#include "core/Paths.h"
#include "support/ParluneApp.h"
#include "support/Squatter.h"
#include "support/TestHome.h"
#include "support/WaitFor.h"

namespace {

// The name a launch gives the running one's socket in `folder`, one per data folder.
QString socketIn(const QString& folder) {
    // The canonical path resolves symbolic links, so a data folder reached through a link gives
    // the same socket name as the folder itself. The folder must exist, as the canonical path of a
    // missing one is empty.
    const QByteArray data = QFileInfo(Paths::dir()).canonicalFilePath().toUtf8();
    // SHA-256 gives 64 hex digits, of which the first 16 are kept. This has to stay in step with
    // the name the program itself uses, or the tests would look at the wrong socket.
    const QString tag = QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex().left(16);
    return QDir(folder).filePath("parlune-" + tag);
}

// Gives each test a runtime folder of its own, so its sockets never meet those of the user's
// session, and two process slots that are cleaned up at the end. Tests start the program through
// launch() or runToEnd(), then judge by exit code and by how many starts the shared log holds.
class InstanceTest : public HomeTest {
protected:
    void SetUp() override {
        HomeTest::SetUp();
        runtime = QDir(TestHome::root()).filePath("runtime");
        ASSERT_TRUE(QDir().mkpath(runtime));
        ::chmod(QFile::encodeName(runtime).constData(), 0700);
        // Set in the test's own environment, from which env() builds what the launches get. The
        // folder is made first, with access for its owner only, as a runtime folder is expected to
        // be.
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
    }
    void TearDown() override {
        // A test that stops at a failed assertion may leave a launch running. Waiting after the
        // kill makes sure the process is really gone before the next test begins.
        for (QProcess* p : {&a, &b})
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished(10000);
            }
    }
    static QProcessEnvironment env() {
        // Read afresh at each call, also when env() serves as a default argument, so a variable
        // changed by the fixture or the test is seen by the launches that follow.
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.insert("QT_QPA_PLATFORM", "offscreen");
        return e;
    }
    static void launch(QProcess& p, const QStringList& args = {}, const QProcessEnvironment& e = env()) {
        p.setProcessEnvironment(e);
        p.start(ParluneApp::binary(), args);
        // A failed assertion only returns from this helper, not from the test that called it; the
        // test goes on with a process that is not running.
        ASSERT_TRUE(p.waitForStarted(30000));
    }
    // Runs the program to its end: its exit code, -1 when it did not end normally within `seconds`.
    static int runToEnd(QProcess& p, const QStringList& args, const QProcessEnvironment& e = env(),
                        double seconds = 60) {
        launch(p, args, e);
        // The limit is converted to milliseconds, 60 seconds being 60000. On a timeout the process
        // is left running: a and b are killed in TearDown, a local one by its own destructor. A
        // crash also gives -1, which no normal exit status on this platform can equal.
        if (!p.waitForFinished(int(seconds * 1000))) return -1;
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    }
    // Counts over all processes that share the data folder, since they write to the same log. One
    // means that just one launch became the running instance.
    static qsizetype launches() { return ParluneApp::logText().count(" launch: Parlune started\n"); }
    QString runtime;
    QProcess a, b;
};

TEST_F(InstanceTest, HelpVersionAndAnUnknownOptionAnswerWithoutADisplay) {
    QProcessEnvironment bare = QProcessEnvironment::systemEnvironment();
    // With no display and no platform plugin named, a launch that went on to open the user
    // interface could not succeed, so these answers must come before that.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) bare.remove(name);
    struct Case {
        QStringList args;
        int status;
        QString out;  // what stdout starts with
        QString err;  // what stderr contains
    };
    const Case cases[] = {
        {{"--help"}, 0, "Usage: parlune [FILE.pdf | --talk | --tool NAME]\n", ""},
        {{"-h"}, 0, "Usage: parlune [FILE.pdf | --talk | --tool NAME]\n", ""},
        {{"--version"}, 0, "Parlune 0.", ""},
        {{"--frobnicate"}, 2, "", "parlune: unknown option '--frobnicate'\nTry 'parlune --help'"},
        {{"no-such.pdf"}, 2, "", "cannot open 'no-such.pdf': no such file"},
        {{"--tool", "nope"}, 2, "", "there is no tool 'nope'; the tools are: proofread, crux"},
    };
    for (const Case& c : cases) {
        QProcess p;
        EXPECT_EQ(runToEnd(p, c.args, bare, 30), c.status) << c.args.join(' ').toStdString();
        const QString out = QString::fromUtf8(p.readAllStandardOutput());
        const QString err = QString::fromUtf8(p.readAllStandardError());
        // An empty expectation is a check too: the stream must then have stayed empty. Answers
        // thus go to stdout alone and complaints to stderr alone.
        EXPECT_TRUE(c.out.isEmpty() ? out.isEmpty() : out.startsWith(c.out)) << out.toStdString();
        EXPECT_TRUE(c.err.isEmpty() ? err.isEmpty() : err.contains(c.err)) << err.toStdString();
    }
    EXPECT_FALSE(QFile::exists(Paths::file("parlune.log"))) << "none of them started the program";
}

TEST_F(InstanceTest, TwoLaunchesAtOnceLeaveOneRunning) {
    launch(a);
    // A short head start: close enough for the two start-ups to overlap, without starting both in
    // the very same moment.
    QThread::msleep(50);
    launch(b);
    QProcess* ended = nullptr;
    ASSERT_TRUE(waitFor(
        [&] {
            for (QProcess* p : {&a, &b})
                if (p->state() == QProcess::NotRunning || p->waitForFinished(10)) ended = p;
            return ended != nullptr;
        },
        60))
        << "both stayed up: " << ParluneApp::logText().toStdString();
    EXPECT_EQ(ended->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(ended->exitCode(), 0) << "it handed over to the other";
    QProcess& running = ended == &a ? b : a;
    ASSERT_TRUE(ParluneApp::waitForLine("launch: Parlune started"));
    // Gives the winner time to go wrong after its start, and a second start time to reach the log,
    // before both are checked.
    QThread::msleep(1000);
    EXPECT_EQ(running.state(), QProcess::Running);
    EXPECT_EQ(launches(), 1) << ParluneApp::logText().toStdString();
}

TEST_F(InstanceTest, ARunningOneThatDoesNotAnswerIsNeitherReplacedNorJoined) {
    ParluneApp first;
    ASSERT_TRUE(first.start()) << ParluneApp::logText().toStdString();
    const QString socket = socketIn(runtime);
    ASSERT_TRUE(QFile::exists(socket));
    // A stopped process keeps its socket file and its listening socket, so a launch can still find
    // it but gets no reply. That is the difference from a crashed one.
    ASSERT_EQ(::kill(pid_t(first.pid()), SIGSTOP), 0);
    QThread::msleep(3500);

    EXPECT_EQ(runToEnd(a, {}), 1) << "says so and fails";
    EXPECT_TRUE(QString::fromUtf8(a.readAllStandardError()).contains("already running but did not answer"));
    EXPECT_TRUE(QFile::exists(socket)) << "the running one's socket stays";
    // Still one: the launch that got no answer did not start beside the frozen instance either.
    EXPECT_EQ(launches(), 1);

    // Resuming the same process shows that the failed launch did no damage: the socket still works
    // and the next launch gets through.
    ASSERT_EQ(::kill(pid_t(first.pid()), SIGCONT), 0);
    EXPECT_EQ(runToEnd(b, {}), 0) << "once it answers again, a launch hands over to it";
    EXPECT_EQ(launches(), 1);
    EXPECT_EQ(first.process().state(), QProcess::Running);
}

// A later launch that reaches the same data folder another way finds the running one and hands over to it.
class AnotherWayInTest : public InstanceTest, public ::testing::WithParamInterface<int> {};

TEST_P(AnotherWayInTest, HandsOverToTheRunningOne) {
    ParluneApp first;
    ASSERT_TRUE(first.start()) << ParluneApp::logText().toStdString();
    // Only the later launch gets the changed environment; the first was started with the fixture's
    // own.
    QProcessEnvironment e = env();
    switch (GetParam()) {
        case 0: {
            const QString other = QDir(TestHome::root()).filePath("other-runtime");
            ASSERT_TRUE(QDir().mkpath(other));
            ::chmod(QFile::encodeName(other).constData(), 0700);
            e.insert("XDG_RUNTIME_DIR", other);
            break;
        }
        case 1:
            e.remove("XDG_RUNTIME_DIR");
            break;
        case 2: {
            const QString linked = QDir(TestHome::root()).filePath("linked-data");
            // The link leads to the same data home, so both launches share one canonical data
            // folder although their paths differ as text.
            ASSERT_TRUE(QFile::link(qEnvironmentVariable("XDG_DATA_HOME"), linked));
            e.insert("XDG_DATA_HOME", linked);
            break;
        }
    }
    // Exit code 0 alone could also come from a program that started and quit, so the count of
    // starts below is needed as well.
    EXPECT_EQ(runToEnd(a, {}, e), 0) << QString::fromUtf8(a.readAllStandardError()).toStdString();
    EXPECT_EQ(first.process().state(), QProcess::Running);
    EXPECT_EQ(launches(), 1) << ParluneApp::logText().toStdString();
}

std::string wayName(const ::testing::TestParamInfo<int>& info) {
    const char* const names[] = {"AnotherRuntimeFolder", "NoRuntimeFolder", "ALinkedDataHome"};
    // Indexed by the parameter itself, so the names must keep the order of the cases in the switch
    // above, and a new value needs an entry here.
    return names[info.param];
}

INSTANTIATE_TEST_SUITE_P(Way, AnotherWayInTest, ::testing::Values(0, 1, 2), wayName);

// A stranger's socket answering "ok": in the runtime folder itself, or (without a runtime folder) under
// the name the shared temporary folder once had.
class StrangerSocketTest : public InstanceTest, public ::testing::WithParamInterface<bool> {};

TEST_P(StrangerSocketTest, DoesNotStopALaunch) {
    const bool inRuntime = GetParam();
    // Removed from the test's own environment, before the socket path is chosen and the program is
    // started.
    if (!inRuntime) qunsetenv("XDG_RUNTIME_DIR");
    // Must be in place before the launch, so that the program meets the taken name while it
    // starts.
    Squatter squatter(socketIn(inRuntime ? runtime : QDir::tempPath()));
    if (!squatter.listening()) GTEST_SKIP() << "needs root to act as another user";
    ParluneApp parlune;
    EXPECT_TRUE(parlune.start()) << "the launch ended: " << parlune.process().exitCode();
    EXPECT_EQ(parlune.process().state(), QProcess::Running);
    // And a later launch of the user's reaches this one, not the stranger.
    QProcess later;
    QProcessEnvironment e = env();
    if (!inRuntime) e.remove("XDG_RUNTIME_DIR");
    EXPECT_EQ(runToEnd(later, {}, e), 0);
    EXPECT_EQ(launches(), 1);
}

INSTANTIATE_TEST_SUITE_P(Where, StrangerSocketTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "InTheRuntimeFolder" : "InTheTemporaryFolder"; });

}  // namespace
