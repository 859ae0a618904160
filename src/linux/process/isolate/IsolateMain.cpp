// parlune-isolate: runs a server program in a user and network namespace of its own, so that its
// loopback port is reachable by no other process on the computer, whoever they run as. The program that
// started it gets client sockets made inside that namespace over the socket pair on descriptor 3: it
// writes one byte, and the answer carries a fresh unconnected TCP socket (SCM_RIGHTS); a socket keeps
// its namespace wherever it is used, so connecting it reaches the server's port and nothing else.
//
//   parlune-isolate PROGRAM ARGUMENTS...
//
// The first byte on descriptor 3 says whether the namespace was made ("Y"), or not ("N", with the reason
// on standard error: the server then runs on the shared loopback). The server is this helper's child
// and dies with it; a terminate, interrupt or hang-up is passed on to it, and the end of descriptor 3
// (its starter gone) ends it. The helper exits with the server's status.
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
#include <cstring>
#include <string>

namespace {

constexpr int channel = 3;
int wakeUp[2] = {-1, -1};  // the signal handler's pipe to the main loop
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

// The namespace with this user mapped to itself and its loopback up; false with `why` when it cannot be.
bool isolate(std::string& why) {
    const uid_t uid = ::getuid();
    const gid_t gid = ::getgid();
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0) {
        why = std::string("no private network namespace: ") + std::strerror(errno);
        return false;
    }
    if (!writeFile("/proc/self/setgroups", "deny") ||
        !writeFile("/proc/self/uid_map", std::to_string(uid) + " " + std::to_string(uid) + " 1") ||
        !writeFile("/proc/self/gid_map", std::to_string(gid) + " " + std::to_string(gid) + " 1")) {
        why = std::string("the private namespace could not map this user: ") + std::strerror(errno);
        return false;
    }
    const int probe = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ifreq request{};
    std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
    const bool up = probe >= 0 && ::ioctl(probe, SIOCGIFFLAGS, &request) == 0 &&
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

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: parlune-isolate PROGRAM ARGUMENTS...\n");
        return 2;
    }
    const bool haveChannel = ::fcntl(channel, F_GETFD) >= 0;
    std::string why;
    const bool isolated = isolate(why);
    if (!isolated)
        std::fprintf(stderr, "parlune-isolate: %s; the server shares this computer's loopback\n", why.c_str());
    if (haveChannel) {
        const char answer = isolated ? 'Y' : 'N';
        [[maybe_unused]] ssize_t ignored = ::send(channel, &answer, 1, MSG_NOSIGNAL);
    }

    if (::pipe2(wakeUp, O_CLOEXEC) != 0) return 2;
    struct sigaction action {};
    action.sa_handler = noteSignal;
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) ::sigaction(signal, &action, nullptr);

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

    bool channelOpen = haveChannel && isolated;
    for (;;) {
        int status = 0;
        const pid_t ended = ::waitpid(server, &status, WNOHANG);
        if (ended == server) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        pollfd watched[2] = {{wakeUp[0], POLLIN, 0}, {channel, POLLIN, 0}};
        const int n = ::poll(watched, channelOpen ? 2 : 1, 200);
        if (n < 0 && errno != EINTR) return 2;
        if (watched[0].revents & POLLIN) {
            char drained[16];
            [[maybe_unused]] ssize_t ignored = ::read(wakeUp[0], drained, sizeof drained);
            if (lastSignal) ::kill(server, lastSignal);
        }
        if (channelOpen && (watched[1].revents & (POLLIN | POLLHUP | POLLERR)) && !serve()) {
            // The starter is gone: the server goes too.
            channelOpen = false;
            ::kill(server, SIGTERM);
        }
    }
}
