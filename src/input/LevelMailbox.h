#pragma once
// Hands single numbers from the audio thread to the event loop without allocating or locking: a fixed
// ring one thread writes and one thread reads. When the reader falls more than the ring behind, the
// oldest values are dropped.
#include <array>
#include <atomic>
#include <cstddef>

class LevelMailbox {
public:
    static constexpr size_t capacity = 64;

    // Writer side (one thread).
    void post(float value) {
        const size_t head = head_.load(std::memory_order_relaxed);
        slots_[head % capacity] = value;
        head_.store(head + 1, std::memory_order_release);
    }

    // Reader side (one thread): calls fn with each value in the order posted; returns how many.
    template <typename F>
    size_t drain(F&& fn) {
        const size_t head = head_.load(std::memory_order_acquire);
        size_t tail = tail_;
        if (head - tail > capacity) tail = head - capacity;
        size_t n = 0;
        for (; tail != head; ++tail, ++n) fn(slots_[tail % capacity]);
        tail_ = tail;
        return n;
    }

private:
    std::array<float, capacity> slots_{};
    std::atomic<size_t> head_{0};
    size_t tail_ = 0;
};
