#pragma once
// One worker thread that runs submitted work one item at a time, in submission order. The thread starts
// with the first work and ends once it has waited `idleEnd` for more, so a queue with nothing to do holds
// no thread; the next work starts another.
#include <QString>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

class SerialQueue {
public:
    static constexpr double defaultIdleEnd = 30;  // seconds

    explicit SerialQueue(QString label, double idleEnd = defaultIdleEnd);
    ~SerialQueue();  // finishes the work already queued, then stops the thread
    SerialQueue(const SerialQueue&) = delete;
    SerialQueue& operator=(const SerialQueue&) = delete;

    // Queues `work` and returns at once.
    void async(std::function<void()> work);
    // Queues `work` and waits until it (and everything queued before it) has run. Calling it from the
    // queue's own thread runs `work` at once instead of deadlocking.
    void sync(const std::function<void()>& work);
    // Waits until everything queued so far has run.
    void drain() {
        sync([] {});
    }
    bool isCurrent() const { return std::this_thread::get_id() == current_.load(); }
    // Whether the queue's thread is there now (it ends while there is nothing to do).
    bool hasThread();
    const QString& label() const { return label_; }

private:
    void loop();

    QString label_;
    std::chrono::milliseconds idleEnd_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> work_;
    bool stopping_ = false;
    bool running_ = false;                  // the thread below is in its loop
    std::atomic<std::thread::id> current_;  // that thread's id while it runs
    std::thread thread_;
};
