// The helper that gives a server a network of its own, started as the speech server's is: in the
// network it makes, our own loopback's servers are out of reach; where it cannot make one (here: inside a
// user namespace that allows no more), it says why first thing and the sockets it hands over reach the
// shared loopback, as before.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <chrono>
#include <csignal>
#include <thread>

#include "core/Files.h"
#include "core/Http.h"
#include "linux/process/ChildProcess.h"
#include "linux/process/PrivateNetwork.h"
#include "support/StandInServer.h"
#include "support/TestHome.h"

namespace {

class Loopback : public StandInServer {
public:
    Loopback() { start(); }
};

using PrivateNetworkTest = HomeTest;

bool namespacesHere() {
    return QProcess::execute(QStringLiteral("unshare"), {QStringLiteral("--user"), QStringLiteral("--map-root-user"),
                                                         QStringLiteral("true")}) == 0;
}

// The network namespace process `pid` is in ("net:[4026531840]").
QByteArray networkOf(pid_t pid) {
    char target[64] = {};
    const ssize_t length =
        ::readlink(QByteArray("/proc/" + QByteArray::number(pid) + "/ns/net").constData(), target, sizeof target - 1);
    return length > 0 ? QByteArray(target, length) : QByteArray();
}

// The descendant of `root` running `program`, once there is one (within a few seconds); 0 when none.
pid_t descendantRunning(pid_t root, const QString& program) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < until) {
        QList<pid_t> open{root};
        while (!open.isEmpty()) {
            const pid_t pid = open.takeFirst();
            if (pid != root && ChildProcess::commandLine(pid).value(0) == program) return pid;
            open << ChildProcess::children(pid);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return 0;
}

// True once `pid` has stopped (within a few seconds): a terminate signal sent before it has would end it.
bool isStopped(pid_t pid) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < until) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (stat.open(QIODevice::ReadOnly)) {
            const QByteArray line = stat.readAll();
            if (line.mid(line.lastIndexOf(')') + 2, 1) == "T") return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

// True once `pid` is gone (or a zombie) within `seconds`.
bool goneWithin(pid_t pid, double seconds) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (ChildProcess::alive(pid)) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// The test build of the helper, which fails the step PARLUNE_ISOLATE_FAIL names, running `/bin/sleep 30`.
struct Helper {
    std::shared_ptr<PrivateNetwork> network = PrivateNetwork::make();
    std::shared_ptr<ChildProcess> process;
    QString log = QDir(TestHome::root()).filePath(QStringLiteral("isolate.log"));

    explicit Helper(const QString& failing) {
        QString error;
        QStringList environment = ChildProcess::serverEnvironment();
        if (!failing.isEmpty()) environment << QStringLiteral("PARLUNE_ISOLATE_FAIL=") + failing;
        process = ChildProcess::launch(QStringLiteral(PARLUNE_ISOLATE_FAULTS_BUILT),
                                       {QStringLiteral("/bin/sleep"), QStringLiteral("30")}, log, &error, environment,
                                       QString(), network->childEnd());
        network->childStarted();
        EXPECT_TRUE(process) << qPrintable(error);
    }
    ~Helper() {
        if (process) process->kill();
    }
};

TEST_F(PrivateNetworkTest, IsolatesWhereItCanAndSaysWhyWhereItCannot) {
    if (QProcess::execute(QStringLiteral("unshare"),
                          {QStringLiteral("--user"), QStringLiteral("--map-root-user"), QStringLiteral("true")}) != 0)
        GTEST_SKIP() << "no user namespaces here";
    const std::optional<QString> helper = PrivateNetwork::helper();
    ASSERT_TRUE(helper);
    Loopback ours;
    ours.script(QStringLiteral("/health"), {StandInServer::Answer::text("ok")});
    struct Case {
        const char* what;
        QStringList wrapper;  // what the helper runs under
        bool isolated;
    };
    const Case cases[] = {
        {"free", {}, true},
        {"no namespaces left",
         {QStringLiteral("unshare"), QStringLiteral("--user"), QStringLiteral("--map-root-user"), QStringLiteral("sh"),
          QStringLiteral("-c"), QStringLiteral("echo 0 > /proc/sys/user/max_user_namespaces && exec \"$0\" \"$@\"")},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::shared_ptr<PrivateNetwork> network = PrivateNetwork::make();
        ASSERT_TRUE(network);
        const QStringList line = c.wrapper + QStringList{*helper, QStringLiteral("/bin/sleep"), QStringLiteral("30")};
        const QString log = QDir(TestHome::root()).filePath(QStringLiteral("isolate.log"));
        QString error;
        const std::shared_ptr<ChildProcess> child =
            ChildProcess::launch(QStandardPaths::findExecutable(line[0]), line.mid(1), log, &error,
                                 ChildProcess::serverEnvironment(), QString(), network->childEnd());
        network->childStarted();
        ASSERT_TRUE(child) << qPrintable(error);
        EXPECT_EQ(network->isolated(), c.isolated);
        Http::Request request;
        request.url = ours.base() + QStringLiteral("health");
        request.timeout = 10;
        request.openSocket = [network] { return network->connect(); };
        EXPECT_EQ(Http::send(request).delivered, !c.isolated);
        const QByteArray said = Files::read(log).value_or(QByteArray());
        if (c.isolated)
            EXPECT_TRUE(said.isEmpty()) << said.constData();
        else
            EXPECT_EQ(said,
                      "parlune-isolate: no private network namespace: No space left on device; the server "
                      "shares this computer's loopback\n");
        child->kill();
    }
}

}  // namespace

namespace {

// A namespace made only in part (the distribution's policy lets it be made but not used) leaves the
// server on this computer's loopback, where the program reaches it; the helper says which step failed.
TEST_F(PrivateNetworkTest, ANamespaceMadeOnlyInPartLeavesTheServerWhereTheProgramReachesIt) {
    if (!namespacesHere()) GTEST_SKIP() << "no user namespaces here";
    Loopback ours;
    ours.script(QStringLiteral("/health"), {StandInServer::Answer::text("ok")});
    struct Case {
        const char* step;  // the one that fails; "" for none
        const char* said;
    };
    const Case cases[] = {
        {"", ""},
        {"unshare", "no private network namespace: Operation not permitted"},
        {"setgroups", "the private namespace could not map this user: Operation not permitted"},
        {"uid_map", "the private namespace could not map this user: Operation not permitted"},
        {"gid_map", "the private namespace could not map this user: Operation not permitted"},
        {"loopback", "the private loopback did not come up: Operation not permitted"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        const bool whole = *c.step == 0;
        Helper helper{QString::fromLatin1(c.step)};
        ASSERT_TRUE(helper.process);
        EXPECT_EQ(helper.network->isolated(), whole);
        const pid_t server = descendantRunning(helper.process->pid(), QStringLiteral("/bin/sleep"));
        ASSERT_NE(server, 0);
        // Where it runs: in a network of its own only when the whole namespace was made.
        ASSERT_FALSE(networkOf(server).isEmpty());
        EXPECT_EQ(networkOf(server) == networkOf(::getpid()), !whole);
        Http::Request request;
        request.url = ours.base() + QStringLiteral("health");
        request.timeout = 10;
        request.openSocket = [network = helper.network] { return network->connect(); };
        EXPECT_EQ(Http::send(request).delivered, !whole);
        const QByteArray said = Files::read(helper.log).value_or(QByteArray());
        if (whole)
            EXPECT_TRUE(said.isEmpty()) << said.constData();
        else
            EXPECT_EQ(said,
                      QByteArray("parlune-isolate: ") + c.said + "; the server shares this computer's loopback\n");
    }
}

// When the program is gone (its end of the channel closes) or the helper is told to end, a server that
// does not act on the terminate signal (stopped) is continued and killed after the grace time, and the
// helper ends with it: nothing stays behind holding the port and the memory.
TEST_F(PrivateNetworkTest, AStoppedServerIsKilledAfterTheGraceTimeWhenTheProgramGoes) {
    const bool namespaces = namespacesHere();
    struct Case {
        const char* what;
        const char* failing;
        bool closeChannel;  // else: the terminate signal to the helper
    };
    for (const Case& c : {Case{"isolated, program gone", "", true}, Case{"isolated, terminated", "", false},
                          Case{"shared loopback, program gone", "unshare", true},
                          Case{"shared loopback, terminated", "unshare", false}}) {
        SCOPED_TRACE(c.what);
        if (*c.failing == 0 && !namespaces) continue;
        Helper helper{QString::fromLatin1(c.failing)};
        ASSERT_TRUE(helper.process);
        helper.network->isolated();  // the helper is running its server by then
        const pid_t server = descendantRunning(helper.process->pid(), QStringLiteral("/bin/sleep"));
        ASSERT_NE(server, 0);
        ASSERT_EQ(::kill(server, SIGSTOP), 0);
        ASSERT_TRUE(isStopped(server));
        const auto began = std::chrono::steady_clock::now();
        if (c.closeChannel)
            helper.network.reset();
        else
            helper.process->terminate();
        EXPECT_TRUE(goneWithin(server, 6));
        EXPECT_TRUE(goneWithin(helper.process->pid(), 2));
        EXPECT_GE(std::chrono::steady_clock::now() - began, std::chrono::milliseconds(1900));  // the grace came first
    }
}

}  // namespace

// The program finds the helper where it is installed (libexec/parlune beside its bin folder), else beside
// itself (a build tree), else where the tests name the build's; a file that cannot run is passed over.
TEST_F(PrivateNetworkTest, FindsTheHelperWhereItIsInstalledThenBesideTheProgram) {
    const QString built = QDir(TestHome::root()).filePath(QStringLiteral("built/parlune-isolate"));
    const QDir prefix(TestHome::root());
    const QString bin = prefix.filePath(QStringLiteral("bin"));
    const QString installed = prefix.filePath(QStringLiteral("libexec/parlune/parlune-isolate"));
    const QString beside = prefix.filePath(QStringLiteral("bin/parlune-isolate"));
    const auto place = [](const QString& path, bool runs) {
        QDir().mkpath(QFileInfo(path).path());
        ASSERT_TRUE(Files::writeAtomic(path, "#!/bin/sh\n"));
        QFile::setPermissions(path, runs ? QFile::ReadOwner | QFile::ExeOwner : QFile::ReadOwner);
    };
    place(built, true);
    PrivateNetwork::useBuiltHelper(built);
    struct Case {
        const char* what;
        int installed;  // 0 none, 1 runs, 2 cannot run
        bool beside;
        QString found;
    };
    const Case cases[] = {
        {"installed", 1, false, installed},        {"both", 1, true, installed}, {"beside", 0, true, beside},
        {"installed cannot run", 2, true, beside}, {"neither", 0, false, built},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(installed);
        QFile::remove(beside);
        QDir().mkpath(bin);
        if (c.installed) place(installed, c.installed == 1);
        if (c.beside) place(beside, true);
        EXPECT_EQ(PrivateNetwork::helperFor(bin).value_or(QString()), c.found);
    }
    PrivateNetwork::useBuiltHelper(QString());
    EXPECT_EQ(PrivateNetwork::helperFor(bin), std::nullopt);
    PrivateNetwork::useBuiltHelper(QStringLiteral(PARLUNE_BINARY_DIR "/src/app/parlune-isolate"));
}
