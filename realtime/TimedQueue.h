#pragma once
// TimedQueue: a fixed-capacity queue of timed items (RtEvent, SideEvent)
// kept sorted by tick, with its own critical section. A new item goes after
// every item of the same tick, so equal times leave in insertion order.
//
// Storage is one ring allocated by reset() (at the context's open); nothing
// allocates afterwards. An insert shifts only the items on the shorter side
// of the insertion point, so both in-order and reverse-order filling cost
// O(1) moves and the worst case is half the queue. A full queue drops the
// new item, counts the drop and sets the overflow flag.
//
// Producers (the song engine) insert with a spinning lock; the real-time
// consumer only ever uses the try* operations, which give up when a
// producer holds the lock (see SpinLock).

#include "realtime/SpinLock.h"
#include "realtime/TimeTypes.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <new>
#include <optional>

namespace ptx {

template <class Item>
class TimedQueue {
public:
    // [ui] Allocates room for `capacity` items and empties the queue;
    // capacity 0 frees it. False when the allocation failed: the queue then
    // has no room and drops everything.
    bool reset(std::size_t capacity)
    {
        std::lock_guard guard(lock_);
        items_.reset(capacity == 0 ? nullptr : new (std::nothrow) Item[capacity]);
        capacity_ = items_ ? capacity : 0;
        head_ = size_ = 0;
        overflow_.store(false, std::memory_order_relaxed);
        return items_ != nullptr || capacity == 0;
    }

    // [any] Inserts one item in time order; false (dropped, counted) when full.
    bool insert(const Item& item) noexcept
    {
        std::lock_guard guard(lock_);
        if (!hasRoom(1))
            return drop(1);
        place(item);
        return true;
    }

    // [any] Inserts both items or, when there is room for fewer than two,
    // neither: a note-on never enters without its note-off.
    bool insertPair(const Item& first, const Item& second) noexcept
    {
        std::lock_guard guard(lock_);
        if (!hasRoom(2))
            return drop(2);
        place(first);
        place(second);
        return true;
    }

    // [any] Tick of the first item; kEndOfTime when empty.
    Tick firstTick() noexcept
    {
        std::lock_guard guard(lock_);
        return size_ == 0 ? kEndOfTime : at(0).tick;
    }

    // [rt] firstTick() unless a producer holds the lock (then none).
    std::optional<Tick> tryFirstTick(int tries) noexcept
    {
        if (!lock_.tryLock(tries))
            return std::nullopt;
        std::lock_guard guard(lock_, std::adopt_lock);
        return size_ == 0 ? kEndOfTime : at(0).tick;
    }

    // [any]
    void clear() noexcept
    {
        std::lock_guard guard(lock_);
        head_ = size_ = 0;
    }

    // [rt] Removes the first item into `out` when its tick is at or before
    // `limit`. Busy is reported apart from "nothing due" so that the caller
    // can leave the rest for its next period.
    enum class Pop : std::uint8_t { Popped, NothingDue, Busy };
    Pop tryPopDue(Tick limit, Item& out, int tries) noexcept
    {
        if (!lock_.tryLock(tries))
            return Pop::Busy;
        std::lock_guard guard(lock_, std::adopt_lock);
        if (size_ == 0 || limit < at(0).tick)
            return Pop::NothingDue;
        out = popFront();
        return Pop::Popped;
    }

    // [rt] tryPopDue without a time limit.
    Pop tryPopFirst(Item& out, int tries) noexcept { return tryPopDue(kEndOfTime, out, tries); }

    // [rt] Empties the queue unless a producer holds it; false when busy.
    bool tryClear(int tries) noexcept
    {
        if (!lock_.tryLock(tries))
            return false;
        std::lock_guard guard(lock_, std::adopt_lock);
        head_ = size_ = 0;
        return true;
    }

    // [any] Counters and state for tests and diagnostics.
    std::size_t size() noexcept
    {
        std::lock_guard guard(lock_);
        return size_;
    }
    std::size_t capacity() const noexcept { return capacity_; }
    bool overflowed() const noexcept { return overflow_.load(std::memory_order_relaxed); }
    std::uint64_t dropped() const noexcept { return dropped_.load(std::memory_order_relaxed); }

private:
    bool hasRoom(std::size_t n) const noexcept { return capacity_ - size_ >= n; }

    bool drop(std::uint64_t n) noexcept
    {
        overflow_.store(true, std::memory_order_relaxed);
        dropped_.fetch_add(n, std::memory_order_relaxed);
        return false;
    }

    // head_ < capacity_ and i <= capacity_, so one subtraction replaces a
    // division on every element an insert moves.
    std::size_t slot(std::size_t i) const noexcept
    {
        const std::size_t s = head_ + i;
        return s >= capacity_ ? s - capacity_ : s;
    }
    Item& at(std::size_t i) noexcept { return items_[slot(i)]; }

    // First index whose tick is later than `tick` (binary search).
    std::size_t upperBound(Tick tick) noexcept
    {
        std::size_t lo = 0, hi = size_;
        while (lo < hi) {
            const std::size_t mid = lo + (hi - lo) / 2;
            if (tick < at(mid).tick)
                hi = mid;
            else
                lo = mid + 1;
        }
        return lo;
    }

    void place(const Item& item) noexcept
    {
        const std::size_t pos = upperBound(item.tick);
        if (pos < size_ - pos) {
            // Open a slot before `pos` by moving the front part one slot back.
            head_ = head_ == 0 ? capacity_ - 1 : head_ - 1;
            for (std::size_t i = 0; i < pos; ++i)
                at(i) = at(i + 1);
        } else {
            for (std::size_t i = size_; i > pos; --i)
                at(i) = at(i - 1);
        }
        at(pos) = item;
        ++size_;
    }

    Item popFront() noexcept
    {
        Item item = at(0);
        head_ = slot(1);
        --size_;
        return item;
    }

    SpinLock lock_;
    std::unique_ptr<Item[]> items_;
    std::size_t capacity_ = 0;
    std::size_t head_ = 0;
    std::size_t size_ = 0;
    std::atomic<bool> overflow_{false};
    std::atomic<std::uint64_t> dropped_{0};
};

} // namespace ptx
