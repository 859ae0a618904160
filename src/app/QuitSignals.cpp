#include "app/QuitSignals.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <QCoreApplication>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <ctime>
#include <future>
#include <mutex>
#include <thread>

#include "core/Log.h"
#include "core/MainLoop.h"

namespace {

constexpr char beginByte = 0;         // written by begin(): the watch thread looks at the limit again
constexpr double lastWordsLimit = 2;  // seconds the last words may take before the end comes anyway
int pipeFds[2] = {-1, -1};
std::atomic<long long> deadline{0};  // monotonic nanoseconds; 0 while no quit has begun
std::function<void()> lastWords;     // set before the watch thread starts, never changed after
// A forced end holds it until the process is gone; the object's end takes it to disarm. Once main is
// over the program's stores are on their way out, so a forced end after that says and writes nothing.
std::mutex endLock;
bool disarmed = false;

long long now() {
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);  // async-signal-safe
    return (long long)ts.tv_sec * 1'000'000'000LL + ts.tv_nsec;
}

void askToQuit() {
    MainLoop::post([] { QCoreApplication::quit(); });
}

void watch() {
    int heard = 0;  // signals so far
    for (;;) {
        const long long until = deadline.load();
        int timeout = -1;
        if (until != 0) timeout = int(std::max(0LL, (until - now()) / 1'000'000LL) + 1);
        pollfd p{pipeFds[0], POLLIN, 0};
        const int ready = ::poll(&p, 1, timeout);
        if (ready < 0 && errno == EINTR) continue;
        if (ready > 0) {
            char bytes[16];
            const ssize_t n = ::read(pipeFds[0], bytes, sizeof bytes);
            for (ssize_t i = 0; i < n; ++i) {
                if (bytes[i] == beginByte) continue;
                if (++heard == 1) {
                    slog(QStringLiteral("quit: signal"));
                    askToQuit();
                } else {
                    QuitSignals::forceExit("quit: a second signal; ending now");
                }
            }
            continue;
        }
        if (until != 0 && now() >= until) QuitSignals::forceExit("quit: not over in 5 s; ending now");
    }
}

void wake(char byte) {
    if (pipeFds[1] < 0) return;
    [[maybe_unused]] ssize_t n = ::write(pipeFds[1], &byte, 1);
}

}  // namespace

QuitSignals::QuitSignals(std::function<void()> words) {
    if (pipeFds[0] >= 0) return;  // one watch per process
    if (::pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) != 0) return;
    lastWords = std::move(words);
    // The watch lives until the process ends: a quit that hangs in teardown is still bounded by it.
    std::thread(watch).detach();
    struct sigaction action {};
    action.sa_handler = &QuitSignals::handle;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) ::sigaction(signal, &action, nullptr);
}

QuitSignals::~QuitSignals() {
    // What is left of the process's end is the statics' teardown (and a memory checker's leak scan,
    // which takes seconds): the limit still bounds it, but without the last words or the log, whose
    // stores go in that teardown. The quit itself ended in order, so that end is a clean one. A forced
    // end under way holds the lock until the process is gone.
    std::lock_guard guard(endLock);
    disarmed = true;
}

void QuitSignals::begin() {
    long long none = 0;
    if (deadline.compare_exchange_strong(none, now() + (long long)(limit * 1e9))) wake(beginByte);
}

double QuitSignals::remaining() {
    const long long until = deadline.load();
    if (until == 0) return limit;
    return std::max(0.0, double(until - now()) / 1e9);
}

void QuitSignals::forceExit(const char* why) {
    static std::atomic<bool> ending{false};
    if (ending.exchange(true)) {
        // Another thread is already ending the process.
        for (;;) ::pause();
    }
    endLock.lock();  // never given back: the process ends below
    if (disarmed) ::_exit(0);  // main is over: the quit was in order and its stores are written
    slog(QString::fromLatin1(why));
    if (lastWords) {
        // On a thread of their own: a disk that does not answer must not keep the process alive.
        auto done = std::make_shared<std::promise<void>>();
        std::future<void> finished = done->get_future();
        std::thread([done] {
            lastWords();
            done->set_value();
        }).detach();
        finished.wait_for(std::chrono::duration<double>(lastWordsLimit));
    }
    ::_exit(forcedStatus);
}

void QuitSignals::handle(int signal) {
    // Only async-signal-safe work here: the limit starts and the watch thread hears of it.
    begin();
    wake(char(signal));
}
