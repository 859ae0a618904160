#include "core/SerialQueue.h"

#include <chrono>

SerialQueue::SerialQueue(QString label, double idleEnd)
    : label_(std::move(label)), idleEnd_(std::chrono::milliseconds(qint64(idleEnd * 1000))) {}

SerialQueue::~SerialQueue() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    if (thread_.joinable()) thread_.join();
}

void SerialQueue::async(std::function<void()> work) {
    std::thread ended;
    {
        std::lock_guard lock(mutex_);
        work_.push_back(std::move(work));
        if (!running_) {
            // The one before left its loop on its own; it is joined below, outside the lock.
            ended = std::move(thread_);
            running_ = true;
            thread_ = std::thread([this] { loop(); });
        }
    }
    wake_.notify_one();
    if (ended.joinable()) ended.join();
}

void SerialQueue::sync(const std::function<void()>& work) {
    if (isCurrent()) {
        work();
        return;
    }
    std::mutex doneMutex;
    std::condition_variable doneWake;
    bool done = false;
    async([&] {
        work();
        std::lock_guard lock(doneMutex);
        done = true;
        doneWake.notify_one();
    });
    std::unique_lock lock(doneMutex);
    doneWake.wait(lock, [&] { return done; });
}

bool SerialQueue::hasThread() {
    std::lock_guard lock(mutex_);
    return running_;
}

void SerialQueue::loop() {
    current_ = std::this_thread::get_id();
    for (;;) {
        std::function<void()> next;
        {
            std::unique_lock lock(mutex_);
            const bool woken = wake_.wait_for(lock, idleEnd_, [this] { return stopping_ || !work_.empty(); });
            if (!woken || work_.empty()) {  // nothing to do for a while, or stopping with nothing left
                current_ = std::thread::id();
                running_ = false;
                return;
            }
            next = std::move(work_.front());
            work_.pop_front();
        }
        next();
    }
}
