// parlune-isolate: runs a server program in a user and network namespace of its own, so that its
// loopback port is reachable by no other process on the computer, whoever they run as. The program that
// started it gets client sockets made inside that namespace over the socket pair on descriptor 3: it
// writes one byte, and the answer carries a fresh unconnected TCP socket (SCM_RIGHTS); a socket keeps
// its namespace wherever it is used, so connecting it reaches the server's port and nothing else.
//
//   parlune-isolate PROGRAM ARGUMENTS...
//
// The first byte on descriptor 3 says whether the namespace was made ("Y"), or not ("N", with the reason
// on standard error: the server then runs on the shared loopback). The namespace is made in a child of
// the helper, which runs the server when every step worked; a step that fails there (a namespace the
// system's policy confines: made, but with no user mapped or no loopback) leaves the helper itself in
// this computer's namespaces, where it runs the server instead, so every start ends in a server its
// starter reaches. The server is the helper's child and dies with it; a terminate, interrupt or hang-up,
// or the end of descriptor 3 (its starter gone), ends it as its starter would: the terminate signal, and
// after the grace time a continue and a kill for a server that did not end (a stopped one acts on no
// other signal). The helper exits with the server's status.
#include <fcntl.h>
#include <net/if.h>
#include <poll.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr int channel = 3;
constexpr int endGraceMs = 2000;  // as long as the program that starts the helper gives a server
int wakeUp[2] = {-1, -1};         // the signal handler's pipe to the main loop
volatile sig_atomic_t lastSignal = 0;

void noteSignal(int signal) {
    lastSignal = signal;
    const char byte = 1;
    [[maybe_unused]] ssize_t ignored = ::write(wakeUp[1], &byte, 1);
}

bool writeFile(const char* path, const std::string& text) {
    const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = ::write(fd, text.data(), text.size()) == ssize_t(text.size());
    ::close(fd);
    return ok;
}

// True when a test build is told to fail `step` (PARLUNE_ISOLATE_FAIL names it), as a namespace the
// system confines fails it; errno then says so. The helper the program runs never reads it.
bool failing([[maybe_unused]] const char* step) {
#ifdef PARLUNE_ISOLATE_FAULTS
    const char* asked = std::getenv("PARLUNE_ISOLATE_FAIL");
    if (asked && std::strcmp(asked, step) == 0) {
        errno = EPERM;
        return true;
    }
#endif
    return false;
}

// The namespace with this user mapped to itself and its loopback up; false with `why` when it cannot be.
bool isolate(std::string& why) {
    const uid_t uid = ::getuid();
    const gid_t gid = ::getgid();
    if (failing("unshare") || ::unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0) {
        why = std::string("no private network namespace: ") + std::strerror(errno);
        return false;
    }
    if (failing("setgroups") || !writeFile("/proc/self/setgroups", "deny") || failing("uid_map") ||
        !writeFile("/proc/self/uid_map", std::to_string(uid) + " " + std::to_string(uid) + " 1") ||
        failing("gid_map") ||
        !writeFile("/proc/self/gid_map", std::to_string(gid) + " " + std::to_string(gid) + " 1")) {
        why = std::string("the private namespace could not map this user: ") + std::strerror(errno);
        return false;
    }
    const int probe = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ifreq request{};
    std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
    const bool up = !failing("loopback") && probe >= 0 && ::ioctl(probe, SIOCGIFFLAGS, &request) == 0 &&
                    (request.ifr_flags |= IFF_UP | IFF_RUNNING, ::ioctl(probe, SIOCSIFFLAGS, &request) == 0);
    if (probe >= 0) ::close(probe);
    if (!up) {
        why = std::string("the private loopback did not come up: ") + std::strerror(errno);
        return false;
    }
    return true;
}

// Answers one request on the channel with a new socket; false once the starter has gone.
bool serve() {
    char byte = 0;
    const ssize_t got = ::recv(channel, &byte, 1, 0);
    if (got == 0 || (got < 0 && errno != EINTR && errno != EAGAIN)) return false;
    if (got < 0) return true;
    const int made = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    char reply = made >= 0 ? 'S' : 'E';
    iovec part{&reply, 1};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    msghdr message{};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    if (made >= 0) {
        message.msg_control = control;
        message.msg_controllen = sizeof control;
        cmsghdr* header = CMSG_FIRSTHDR(&message);
        header->cmsg_level = SOL_SOCKET;
        header->cmsg_type = SCM_RIGHTS;
        header->cmsg_len = CMSG_LEN(sizeof(int));
        std::memcpy(CMSG_DATA(header), &made, sizeof(int));
    }
    const bool sent = ::sendmsg(channel, &message, MSG_NOSIGNAL) == 1;
    if (made >= 0) ::close(made);
    return sent;
}

// The helper's exit status for a child's wait status.
int exitCode(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status); }

// Signals from now on wake the main loop (through the pipe) instead of ending the helper.
bool listenForSignals() {
    if (::pipe2(wakeUp, O_CLOEXEC) != 0) return false;
    struct sigaction action {};
    action.sa_handler = noteSignal;
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) ::sigaction(signal, &action, nullptr);
    return true;
}

// The signal that woke the main loop, once it has been read from the pipe.
int takeSignal() {
    char drained[16];
    [[maybe_unused]] ssize_t ignored = ::read(wakeUp[0], drained, sizeof drained);
    const int signal = lastSignal;
    lastSignal = 0;
    return signal;
}

// True when `pid` ended within `ms`, with its wait status.
bool endsWithin(pid_t pid, int ms, int& status) {
    for (int waited = 0;; waited += 10) {
        if (::waitpid(pid, &status, WNOHANG) == pid) return true;
        if (waited >= ms) return false;
        ::usleep(10000);
    }
}

// Ends the server with `signal`, and continues and kills one still there after the grace time.
int endServer(pid_t server, int signal) {
    ::kill(server, signal);
    int status = 0;
    if (!endsWithin(server, endGraceMs, status)) {
        ::kill(server, SIGCONT);
        ::kill(server, SIGKILL);
        while (::waitpid(server, &status, 0) < 0 && errno == EINTR) {
        }
    }
    return exitCode(status);
}

// Runs the server as this process's child and hands over sockets (made in this process's network) until
// the server ends, or is ended by a signal or by the starter's going; the server's exit status.
int runServer(char** argv, bool haveChannel) {
    if (!listenForSignals()) return 2;
    const pid_t parent = ::getpid();
    const pid_t server = ::fork();
    if (server < 0) return 2;
    if (server == 0) {
        // The server goes with its helper, even a killed one.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent) ::_exit(1);
        if (haveChannel) ::close(channel);
        struct sigaction plain {};
        plain.sa_handler = SIG_DFL;
        for (int signal : {SIGTERM, SIGINT, SIGHUP}) ::sigaction(signal, &plain, nullptr);
        ::execv(argv[1], argv + 1);
        std::fprintf(stderr, "parlune-isolate: %s: %s\n", argv[1], std::strerror(errno));
        ::_exit(127);
    }
    for (;;) {
        int status = 0;
        if (::waitpid(server, &status, WNOHANG) == server) return exitCode(status);
        pollfd watched[2] = {{wakeUp[0], POLLIN, 0}, {channel, POLLIN, 0}};
        const int n = ::poll(watched, haveChannel ? 2 : 1, 200);
        if (n < 0 && errno != EINTR) return endServer(server, SIGTERM);
        if (watched[0].revents & POLLIN)
            if (const int signal = takeSignal()) return endServer(server, signal);
        // The starter is gone: the server goes too.
        if (haveChannel && (watched[1].revents & (POLLIN | POLLHUP | POLLERR)) && !serve())
            return endServer(server, SIGTERM);
    }
}

// Passes signals on to `child` (the helper that runs the server in the namespace) until it ends; its
// exit status.
int relay(pid_t child) {
    if (!listenForSignals()) {
        ::kill(child, SIGKILL);
        return 2;
    }
    for (;;) {
        int status = 0;
        if (::waitpid(child, &status, WNOHANG) == child) return exitCode(status);
        pollfd watched{wakeUp[0], POLLIN, 0};
        if (::poll(&watched, 1, 200) == 1 && (watched.revents & POLLIN))
            if (const int signal = takeSignal()) ::kill(child, signal);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: parlune-isolate PROGRAM ARGUMENTS...\n");
        return 2;
    }
    const bool haveChannel = ::fcntl(channel, F_GETFD) >= 0;
    auto tell = [haveChannel](char answer) {
        if (haveChannel) {
            [[maybe_unused]] ssize_t ignored = ::send(channel, &answer, 1, MSG_NOSIGNAL);
        }
    };

    // The namespace is tried in a child: a step that fails leaves that child, not this process, in a
    // namespace half made.
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) return 2;
    const pid_t parent = ::getpid();
    const pid_t inside = ::fork();
    if (inside < 0) return 2;
    if (inside == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent) ::_exit(1);
        ::close(report[0]);
        std::string why;
        if (!isolate(why)) {
            [[maybe_unused]] ssize_t ignored = ::write(report[1], why.data(), why.size());
            ::_exit(3);
        }
        [[maybe_unused]] ssize_t ignored = ::write(report[1], "Y", 1);
        ::close(report[1]);
        return runServer(argv, haveChannel);
    }
    ::close(report[1]);
    std::string said;
    char piece[512];
    for (ssize_t got; (got = ::read(report[0], piece, sizeof piece)) != 0;) {
        if (got > 0)
            said.append(piece, size_t(got));
        else if (errno != EINTR)
            break;
    }
    ::close(report[0]);
    if (said == "Y") {
        tell('Y');
        if (haveChannel) ::close(channel);  // the child serves it; its end is the starter's sign of the child's
        return relay(inside);
    }
    int status = 0;
    while (::waitpid(inside, &status, 0) < 0 && errno == EINTR) {
    }
    if (said.empty()) said = "the private namespace could not be tried";
    std::fprintf(stderr, "parlune-isolate: %s; the server shares this computer's loopback\n", said.c_str());
    tell('N');
    return runServer(argv, haveChannel);
}
