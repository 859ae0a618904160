#pragma once
// Where a store's one instance for the data folder lives: made on first use from whichever thread asks,
// after that read without a lock. A test that gives its case a new home calls renew(), and the next use
// makes an instance for that home; the one before is kept alive, never deleted, since whoever took it
// (a window, another store's long-lived helper) may still hold it.
#include <atomic>
#include <mutex>
#include <vector>

template <class T>
class SharedSlot {
public:
    // The slot of T's shared instance; never destroyed, so every instance it made stays reachable to exit.
    static SharedSlot& of() {
        static auto* slot = new SharedSlot;
        return *slot;
    }

    // The instance, made by `make` (returning a new T*) when there is none yet.
    template <class Make>
    T& get(Make&& make) {
        if (T* made = current_.load(std::memory_order_acquire)) return *made;
        const std::lock_guard<std::mutex> guard(mutex_);
        T* made = current_.load(std::memory_order_relaxed);
        if (!made) {
            made = make();
            current_.store(made, std::memory_order_release);
        }
        return *made;
    }
    // The next get() makes a new instance.
    void renew() {
        const std::lock_guard<std::mutex> guard(mutex_);
        if (T* before = current_.exchange(nullptr)) kept_.push_back(before);
    }

private:
    std::atomic<T*> current_{nullptr};
    std::mutex mutex_;
    std::vector<T*> kept_;  // the instances before, still reachable
};
