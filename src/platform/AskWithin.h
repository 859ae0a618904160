#pragma once
// Handing a piece of work to another thread and waiting a bounded time for its answer.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

// Hands `work` to `post` (which runs it on another thread) and waits for its answer until `ms`
// milliseconds from now and a little more (the margin covers the handling of its last answer); none
// when it did not answer in time. `work` must own what it uses: it may outlive the wait.
template <typename T, typename Post>
std::optional<T> askWithin(int ms, std::function<T()> work, Post post) {
    struct Slot {
        std::mutex mutex;
        std::condition_variable done;
        std::optional<T> value;
    };
    auto slot = std::make_shared<Slot>();
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms + 40);
    post([slot, work = std::move(work)] {
        T value = work();
        std::lock_guard<std::mutex> lock(slot->mutex);
        slot->value = std::move(value);
        slot->done.notify_all();
    });
    std::unique_lock<std::mutex> lock(slot->mutex);
    slot->done.wait_until(lock, until, [&] { return slot->value.has_value(); });
    return std::move(slot->value);
}
