// The instance socket and lock with real sockets: who is answered, for how long, and where they live.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <cstring>
#include <future>
#include <thread>

#include "app/InstanceLock.h"
#include "app/SingleInstance.h"
#include "core/Paths.h"
#include "support/Squatter.h"
#include "support/TestHome.h"
#include "support/WaitFor.h"

namespace {

constexpr uid_t nobody = Squatter::uid;

sockaddr_un addressOf(const QString& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray native = QFile::encodeName(path);
    std::memcpy(address.sun_path, native.constData(), size_t(native.size()));
    return address;
}

int connectTo(const QString& path) {
    const sockaddr_un address = addressOf(path);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Whether the other side closed `fd` (a read sees the end, or the connection is reset).
bool closedByPeer(int fd) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 0) <= 0) return false;
    char byte;
    return ::recv(fd, &byte, 1, MSG_DONTWAIT) <= 0;
}

// Serves the event loop until the child `pid` ends; its exit status, or -1.
int waitChild(pid_t pid, double seconds = 20) {
    int status = 0;
    const bool ended = waitServing([&] { return ::waitpid(pid, &status, WNOHANG) == pid; }, seconds);
    if (!ended) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class SingleInstanceTest : public HomeTest {
protected:
    void SetUp() override {
        HomeTest::SetUp();
        folder = QDir(TestHome::root()).filePath("run");
        ASSERT_TRUE(QDir().mkpath(folder));
        ::chmod(QFile::encodeName(folder).constData(), 0700);
        name = QDir(folder).filePath("parlune-test");
    }
    // Asks `name` on a thread of its own while the event loop serves the instance.
    SingleInstance::HandOver handOver(const SingleInstance::Request& request, double seconds) {
        auto asked =
            std::async(std::launch::async, [&] { return SingleInstance::handOver(request, seconds, {}, name); });
        waitServing([&] { return asked.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 30);
        return asked.get();
    }
    QString folder, name;
};

TEST_F(SingleInstanceTest, ALaterLaunchIsAnsweredForTheWindowOrAFile) {
    SingleInstance instance;
    ASSERT_TRUE(instance.listen(name));
    QSignalSpy reopen(&instance, &SingleInstance::reopen);
    QSignalSpy sign(&instance, &SingleInstance::openSignFile);
    EXPECT_EQ(handOver({}, 10), SingleInstance::HandOver::answered);
    EXPECT_EQ(reopen.count(), 1);
    const QString odd = QStringLiteral("/tmp/a form ✓ 100%\nsecond line.pdf");
    EXPECT_EQ(handOver({odd, {}}, 10), SingleInstance::HandOver::answered);
    ASSERT_EQ(sign.count(), 1);
    EXPECT_EQ(sign.at(0).at(0).toString(), odd);
    EXPECT_EQ(reopen.count(), 1);
}

// `parlune --talk` and `parlune --tool NAME` from a later launch reach the running one as commands; a
// command that is not a plain word is not answered, so the later launch does not end as if it were done.
TEST_F(SingleInstanceTest, ALaterLaunchsCommandReachesTheRunningOne) {
    SingleInstance instance;
    ASSERT_TRUE(instance.listen(name));
    QSignalSpy reopen(&instance, &SingleInstance::reopen);
    QSignalSpy command(&instance, &SingleInstance::command);
    EXPECT_EQ(handOver({{}, QStringLiteral("talk")}, 10), SingleInstance::HandOver::answered);
    EXPECT_EQ(handOver({{}, QStringLiteral("screenrec")}, 10), SingleInstance::HandOver::answered);
    ASSERT_EQ(command.count(), 2);
    EXPECT_EQ(command.at(0).at(0).toString(), "talk");
    EXPECT_EQ(command.at(1).at(0).toString(), "screenrec");
    EXPECT_EQ(reopen.count(), 0);
    for (const QString& odd : {QStringLiteral("Talk"), QStringLiteral("talk now"), QString(40, u'a')})
        EXPECT_EQ(handOver({{}, odd}, 1), SingleInstance::HandOver::noAnswer) << odd.toStdString();
    EXPECT_EQ(command.count(), 2);
}

TEST_F(SingleInstanceTest, SilentConnectionsAreClosedAndOnlyAFewServedAtOnce) {
    SingleInstance instance;
    ASSERT_TRUE(instance.listen(name));
    std::vector<int> idle;
    for (int i = 0; i < 3 * SingleInstance::maxConnections; ++i) {
        const int fd = connectTo(name);
        ASSERT_GE(fd, 0) << i;
        idle.push_back(fd);
    }
    waitServing([] { return false; }, 0.5);
    EXPECT_LE(instance.connections(), SingleInstance::maxConnections);
    EXPECT_TRUE(waitServing(
        [&] {
            for (int fd : idle)
                if (!closedByPeer(fd)) return false;
            return true;
        },
        SingleInstance::idleLimit + 5))
        << "a connection that says nothing is closed";
    EXPECT_EQ(instance.connections(), 0);
    for (int fd : idle) ::close(fd);
    EXPECT_EQ(handOver({}, 10), SingleInstance::HandOver::answered) << "and the next launch is answered";
}

TEST_F(SingleInstanceTest, AnotherUsersConnectionIsNotAnswered) {
    if (::getuid() != 0) GTEST_SKIP() << "needs root to act as another user";
    // A folder anyone may enter (the test's home is not), so that only the peer check keeps them out.
    QTemporaryDir open(QStringLiteral("/tmp/parlune-peer-XXXXXX"));
    ::chmod(QFile::encodeName(open.path()).constData(), 0755);
    name = QDir(open.path()).filePath("parlune-test");
    SingleInstance instance;
    ASSERT_TRUE(instance.listen(name));
    ::chmod(QFile::encodeName(name).constData(), 0777);
    QSignalSpy reopen(&instance, &SingleInstance::reopen);
    const sockaddr_un address = addressOf(name);
    const pid_t child = ::fork();
    if (child == 0) {
        if (::setresgid(nobody, nobody, nobody) != 0 || ::setresuid(nobody, nobody, nobody) != 0) ::_exit(3);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) ::_exit(4);
        ::send(fd, "open\n", 5, MSG_NOSIGNAL);
        pollfd p{fd, POLLIN, 0};
        char reply[8] = {};
        const bool answered = ::poll(&p, 1, 3000) > 0 && ::recv(fd, reply, sizeof reply, 0) > 0;
        ::_exit(answered ? 1 : 0);
    }
    EXPECT_EQ(waitChild(child), 0) << "the stranger got an answer";
    EXPECT_EQ(reopen.count(), 0);
}

TEST_F(SingleInstanceTest, AStrangersSocketIsNeverBelieved) {
    Squatter squatter(name);
    if (!squatter.listening()) GTEST_SKIP() << "needs root to act as another user";
    EXPECT_EQ(SingleInstance::handOver({}, 1.5, {}, name), SingleInstance::HandOver::noAnswer);
    // Whoever holds the lock replaces it.
    SingleInstance instance;
    EXPECT_TRUE(instance.listen(name));
    EXPECT_EQ(handOver({}, 10), SingleInstance::HandOver::answered);
}

TEST_F(SingleInstanceTest, ALaunchWhileTheRunningOneQuitsTakesOver) {
    // Nobody listens and the lock comes free on the third try.
    int tries = 0;
    EXPECT_EQ(SingleInstance::handOver(
                  {}, 10, [&] { return ++tries == 3; }, name),
              SingleInstance::HandOver::tookOver);
}

// Where the lock and the socket live.
class InstanceLockTest : public HomeTest {
protected:
    static void setRuntime(const QString& path) {
        if (path.isNull())
            ::unsetenv("XDG_RUNTIME_DIR");
        else
            ::setenv("XDG_RUNTIME_DIR", QFile::encodeName(path).constData(), 1);
    }
    static mode_t modeOf(const QString& path) {
        struct stat st {};
        ::lstat(QFile::encodeName(path).constData(), &st);
        return st.st_mode & 07777;
    }
    QString dir(const QString& name, mode_t mode) {
        const QString path = QDir(TestHome::root()).filePath(name);
        QDir().mkpath(path);
        ::chmod(QFile::encodeName(path).constData(), mode);
        return path;
    }
    void SetUp() override {
        HomeTest::SetUp();
        ::unsetenv("XDG_CACHE_HOME");
    }
    void TearDown() override {
        setRuntime(saved);
        Paths::resetForTests();
    }
    QString saved = qEnvironmentVariable("XDG_RUNTIME_DIR", QString());
};

TEST_F(InstanceLockTest, TheRuntimeFolderOnlyWhenItIsTheUsersAlone) {
    const QString fallback = QDir(TestHome::root()).filePath(".cache/Parlune/runtime");
    const QString mine = dir("mine", 0700);
    const QString open = dir("open", 0777);
    struct Case {
        QString runtime;
        QString expected;
    };
    const Case cases[] = {{mine, mine}, {QString(), fallback}, {open, fallback}, {"relative/run", fallback}};
    for (const Case& c : cases) {
        setRuntime(c.runtime);
        EXPECT_EQ(InstanceLock::folder(), c.expected) << c.runtime.toStdString();
    }
    EXPECT_EQ(modeOf(fallback), mode_t(0700));
    EXPECT_TRUE(InstanceLock::socketPath().startsWith(fallback + "/parlune-"));
    EXPECT_TRUE(InstanceLock::lockPath().endsWith(".lock"));

    if (::getuid() == 0) {
        const QString theirs = dir("theirs", 0700);
        ASSERT_EQ(::chown(QFile::encodeName(theirs).constData(), nobody, nobody), 0);
        setRuntime(theirs);
        EXPECT_EQ(InstanceLock::folder(), fallback) << "another user's folder";
    }
}

TEST_F(InstanceLockTest, AFallbackFolderOpenedUpIsClosedAgainAndASymlinkRefused) {
    setRuntime(QString());
    const QString fallback = dir(".cache/Parlune/runtime", 0755);
    EXPECT_EQ(InstanceLock::folder(), fallback);
    EXPECT_EQ(modeOf(fallback), mode_t(0700));

    ASSERT_TRUE(QDir(fallback).removeRecursively());
    const QString elsewhere = dir("elsewhere", 0700);
    ASSERT_TRUE(QFile::link(elsewhere, fallback));
    EXPECT_EQ(InstanceLock::folder(), std::nullopt);
    // The socket then goes in the data folder, which is the user's alone too.
    EXPECT_EQ(InstanceLock::socketPath(), QDir(InstanceLock::dataFolder()).filePath("instance.socket"));
    InstanceLock lock;
    EXPECT_TRUE(lock.take());
}

// However a launch reaches the data folder, it meets the lock the first one holds there, and the socket
// path the first one wrote down.
TEST_F(InstanceLockTest, OneHolderPerDataFolderHoweverItIsReached) {
    const QString mine = dir("mine", 0700);
    const QString other = dir("other", 0700);
    const QString data = qEnvironmentVariable("XDG_DATA_HOME");
    const QString linked = QDir(TestHome::root()).filePath("linked-data");
    ASSERT_TRUE(QFile::link(data, linked));
    setRuntime(mine);
    InstanceLock first;
    ASSERT_TRUE(first.take());
    const QString socket = InstanceLock::socketPath();
    ASSERT_TRUE(socket.startsWith(mine + "/parlune-"));
    EXPECT_EQ(InstanceLock::runningSocket(), socket) << "nothing written down yet: the one derived";
    ASSERT_TRUE(first.record(socket));

    struct Case {
        const char* what;
        QString runtime;
        QString dataHome;
    };
    const Case cases[] = {{"another runtime folder", other, data},
                          {"no runtime folder", QString(), data},
                          {"a linked data home", mine, linked},
                          {"both", other, linked}};
    for (const Case& c : cases) {
        setRuntime(c.runtime);
        ::setenv("XDG_DATA_HOME", QFile::encodeName(c.dataHome).constData(), 1);
        Paths::resetForTests();
        InstanceLock second;
        EXPECT_FALSE(second.take()) << c.what;
        EXPECT_TRUE(second.error().isEmpty()) << c.what << ": " << second.error().toStdString();
        EXPECT_EQ(InstanceLock::runningSocket(), socket) << c.what;
    }
}

TEST_F(InstanceLockTest, ALinkWhereTheLockGoesIsNotFollowed) {
    const QString outside = QDir(TestHome::root()).filePath("outside.lock");
    ASSERT_TRUE(QFile::link(outside, QDir(Paths::dir()).filePath("instance.lock")));
    InstanceLock lock;
    EXPECT_FALSE(lock.take());
    EXPECT_FALSE(lock.error().isEmpty());
    EXPECT_FALSE(QFile::exists(outside));
}

TEST_F(InstanceLockTest, OneHolderAtATime) {
    setRuntime(QString());
    auto first = std::make_unique<InstanceLock>();
    InstanceLock second;
    ASSERT_TRUE(first->take());
    EXPECT_TRUE(first->take());
    EXPECT_FALSE(second.take());
    EXPECT_TRUE(second.error().isEmpty()) << "held, not broken";
    first.reset();  // as when the process ends, however it ends
    EXPECT_TRUE(second.take());
}

}  // namespace
