#pragma once
// MessageRing: the lock-free FIFO through which the UI thread posts MIDI
// messages (auditions, what the user plays on screen) to an output context;
// the context's dispatch pops them on the real-time side. Exactly one
// producer thread and one consumer thread. push() returns false on a full
// ring and counts the drop; nothing ever blocks.
//
// Indices only grow (64 bits never wrap in practice); the slot is the index
// modulo the capacity, so any capacity works. Storage is allocated by
// reset(), which must not run while either side is using the ring.

#include "realtime/MidiMessage.h"

#include <atomic>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>

namespace ptx {

class MessageRing {
public:
    // [ui] Room for `capacity` messages, empty; 0 frees. False when the
    // allocation failed (the ring then drops every push).
    bool reset(std::size_t capacity)
    {
        slots_.reset(capacity == 0 ? nullptr : new (std::nothrow) MidiMessage[capacity]);
        capacity_ = slots_ ? capacity : 0;
        head_.store(0, std::memory_order_relaxed);
        tail_.store(0, std::memory_order_relaxed);
        overflow_.store(false, std::memory_order_relaxed);
        return slots_ != nullptr || capacity == 0;
    }

    // [any] The single producer.
    bool push(MidiMessage message) noexcept
    {
        const SideCheck check(pushing_);
        const std::uint64_t tail = tail_.load(std::memory_order_relaxed);
        if (tail - head_.load(std::memory_order_acquire) >= capacity_) {
            overflow_.store(true, std::memory_order_relaxed);
            dropped_.fetch_add(1, std::memory_order_relaxed);
            return false;
        }
        slots_[tail % capacity_] = message;
        tail_.store(tail + 1, std::memory_order_release);
        return true;
    }

    // [rt] The single consumer; false when empty.
    bool pop(MidiMessage& out) noexcept
    {
        const SideCheck check(popping_);
        const std::uint64_t head = head_.load(std::memory_order_relaxed);
        if (head == tail_.load(std::memory_order_acquire))
            return false;
        out = slots_[head % capacity_];
        head_.store(head + 1, std::memory_order_release);
        return true;
    }

    // [any]
    std::size_t capacity() const noexcept { return capacity_; }
    bool overflowed() const noexcept { return overflow_.load(std::memory_order_relaxed); }
    std::uint64_t dropped() const noexcept { return dropped_.load(std::memory_order_relaxed); }

private:
    // Debug builds catch a second producer (or consumer) running at the same
    // time as the first: the ring would silently lose or repeat messages.
    // Threads may take turns (hosts move audio work between threads), so
    // this checks overlap, not thread identity.
    struct SideCheck {
#ifndef NDEBUG
        explicit SideCheck(std::atomic<bool>& busy) noexcept : busy_(busy)
        {
            const bool overlap = busy_.exchange(true, std::memory_order_acquire);
            assert(!overlap && "MessageRing: two producers or two consumers at once");
            (void)overlap;
        }
        ~SideCheck() { busy_.store(false, std::memory_order_release); }
        std::atomic<bool>& busy_;
#else
        explicit SideCheck(std::atomic<bool>&) noexcept {}
#endif
    };

    std::atomic<bool> pushing_{false};
    std::atomic<bool> popping_{false};
    std::unique_ptr<MidiMessage[]> slots_;
    std::size_t capacity_ = 0;
    alignas(64) std::atomic<std::uint64_t> head_{0}; // next to pop, written by the consumer
    alignas(64) std::atomic<std::uint64_t> tail_{0}; // next to fill, written by the producer
    std::atomic<bool> overflow_{false};
    std::atomic<std::uint64_t> dropped_{0};
};

} // namespace ptx
