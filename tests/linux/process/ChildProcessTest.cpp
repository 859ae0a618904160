#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QDir>
#include <algorithm>
#include <string>
#include <vector>

#include "linux/process/ChildProcess.h"
#include "support/TestHome.h"

namespace {

// The descriptors process `pid` holds open, but its standard input (inherited, whether or not the test
// runner has one).
std::vector<int> openDescriptors(pid_t pid) {
    std::vector<int> out;
    for (const QString& entry : QDir(QStringLiteral("/proc/%1/fd").arg(pid)).entryList(QDir::System | QDir::Files))
        if (entry.toInt() != 0) out.push_back(entry.toInt());
    std::sort(out.begin(), out.end());
    return out;
}

// What descriptor `fd` of process `pid` is open on ("pipe:[1234]", a path).
std::string opened(pid_t pid, int fd) {
    char target[256];
    const std::string link = "/proc/" + std::to_string(pid) + "/fd/" + std::to_string(fd);
    const ssize_t n = ::readlink(link.c_str(), target, sizeof target);
    return n > 0 ? std::string(target, size_t(n)) : std::string();
}

class ChildProcessTest : public HomeTest {};

TEST_F(ChildProcessTest, AChildGetsItsStandardDescriptorsAndWhatItIsGivenNothingElse) {
    // What a launching shell or a library leaves open without close-on-exec: a file on a low number,
    // a pipe and a descriptor high up.
    const int file = ::open("/dev/null", O_RDONLY);
    int stray[2];
    ASSERT_EQ(::pipe(stray), 0);
    const int high = ::fcntl(stray[0], F_DUPFD, 251);
    ASSERT_GE(file, 0);
    ASSERT_GE(high, 251);
    int given[2];
    ASSERT_EQ(::pipe2(given, O_CLOEXEC), 0);

    const QString log = QDir(TestHome::root()).filePath("child.log");
    const struct {
        const char* name;
        int passOn;
        std::vector<int> expected;
    } cases[] = {{"nothing passed on", -1, {1, 2}}, {"a pipe passed on as 3", given[1], {1, 2, 3}}};
    for (const auto& c : cases) {
        QString error;
        const std::shared_ptr<ChildProcess> child =
            ChildProcess::launch("/bin/sleep", {"30"}, log, &error, ChildProcess::serverEnvironment(), {}, c.passOn);
        ASSERT_TRUE(child) << error.toStdString();
        // While the program starts, its loader briefly holds the libraries it reads open too: what it was
        // given is what stays.
        std::vector<int> held;
        for (int look = 0; look < 200 && (held = openDescriptors(child->pid())) != c.expected; ++look)
            ::usleep(10000);
        EXPECT_EQ(held, c.expected) << c.name;
        if (c.passOn >= 0) {
            EXPECT_EQ(opened(child->pid(), 3), opened(::getpid(), c.passOn));
        }
        child->kill();
    }
    for (int fd : {file, stray[0], stray[1], high, given[0], given[1]}) ::close(fd);
}

}  // namespace
