#pragma once
// One worker thread that runs submitted work one item at a time, in submission order.
#include <QString>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

class SerialQueue {
public:
    explicit SerialQueue(QString label);
    ~SerialQueue();  // finishes the work already queued, then stops the thread
    SerialQueue(const SerialQueue&) = delete;
    SerialQueue& operator=(const SerialQueue&) = delete;

    // Queues `work` and returns at once.
    void async(std::function<void()> work);
    // Queues `work` and waits until it (and everything queued before it) has run. Calling it from the
    // queue's own thread runs `work` at once instead of deadlocking.
    void sync(const std::function<void()>& work);
    // Waits until everything queued so far has run.
    void drain() { sync([] {}); }
    bool isCurrent() const { return std::this_thread::get_id() == thread_.get_id(); }
    const QString& label() const { return label_; }

private:
    void loop();

    QString label_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> work_;
    bool stopping_ = false;
    std::thread thread_;
};
