#include "linux/atspi/AtspiThread.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "linux/atspi/AtspiBus.h"

namespace AtspiThread {

namespace {

std::atomic<int> capMs{500};
thread_local bool isThread = false;
thread_local Deadline current{};

class Worker {
public:
    Worker() : thread_([this] { loop(); }) {}
    ~Worker() { stop(); }
    // Work queued and not begun is dropped; later work is refused.
    void stop() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        // Each piece of work ends by its deadline, so this wait is bounded.
        if (thread_.joinable() && !isThread) thread_.join();
    }
    void post(std::function<void()> work, Deadline deadline) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (stop_) return;
            jobs_.push_back(Job{std::move(work), deadline});
        }
        wake_.notify_one();
    }

private:
    struct Job {
        std::function<void()> work;
        Deadline deadline;
    };
    void loop() {
        isThread = true;
        std::deque<Job> dropped;  // what they hold goes on this thread too
        for (;;) {
            Job job;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                wake_.wait(lock, [this] { return stop_ || !jobs_.empty(); });
                if (stop_) {
                    dropped = std::move(jobs_);
                    break;
                }
                job = std::move(jobs_.front());
                jobs_.pop_front();
            }
            current = job.deadline;
            job.work();
            job = Job{};  // what the work held goes here, on this thread
            AtspiBus::drain();
        }
        dropped.clear();
        AtspiBus::close();
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Job> jobs_;
    bool stop_ = false;
    std::thread thread_;
};

Worker& worker() {
    static Worker w;
    return w;
}

}  // namespace

void setTimeout(int ms) {
    capMs = ms > 0 ? ms : 500;
    worker();
}

int timeoutMs() { return capMs; }

void stop() { worker().stop(); }

bool onThread() { return isThread; }

Deadline deadline() { return isThread ? current : Deadline{}; }

void post(std::function<void()> work, int ms) {
    const int cap = ms > 0 ? ms : int(capMs);
    const Deadline deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(cap);
    if (isThread) {
        // Work asked for by work on the thread runs now, within both deadlines.
        const Deadline outer = current;
        current = std::min(outer, deadline);
        work();
        current = outer;
        return;
    }
    worker().post(std::move(work), deadline);
}

}  // namespace AtspiThread
