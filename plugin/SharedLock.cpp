#include "plugin/SharedLock.h"

namespace ptx {

bool SharedLock::heldExclusivelyByMe() const noexcept
{
    return owner_.load(std::memory_order_acquire) == std::this_thread::get_id();
}

std::int32_t SharedLock::sharedHolders() const noexcept
{
    return state_.load(std::memory_order_acquire) & (kExclusive - 1);
}

bool SharedLock::tryLockShared() noexcept
{
    if (heldExclusivelyByMe()) {
        ++ownerSharedDepth_;
        return true;
    }
    std::int32_t seen = state_.load(std::memory_order_relaxed);
    while ((seen & kExclusive) == 0) {
        if (state_.compare_exchange_weak(seen, seen + 1, std::memory_order_acquire, std::memory_order_relaxed))
            return true;
    }
    return false;
}

void SharedLock::lockShared() noexcept
{
    while (!tryLockShared()) {
        std::int32_t seen = state_.load(std::memory_order_relaxed);
        if ((seen & kExclusive) != 0)
            state_.wait(seen, std::memory_order_relaxed);
    }
}

void SharedLock::unlockShared() noexcept
{
    if (heldExclusivelyByMe() && ownerSharedDepth_ > 0) {
        --ownerSharedDepth_;
        return;
    }
    // Wakes a waiting exclusive taker when the last holder leaves; a futex
    // wake, it never blocks the audio thread.
    // (the exclusive bit may be set: a taker is waiting for the count to drain).
    if ((state_.fetch_sub(1, std::memory_order_release) & (kExclusive - 1)) == 1)
        state_.notify_all();
}

void SharedLock::lockExclusive() noexcept
{
    if (heldExclusivelyByMe()) {
        ++ownerDepth_;
        return;
    }
    // First shut out new shared holders, then wait for the present ones.
    std::int32_t seen = state_.load(std::memory_order_relaxed);
    for (;;) {
        if ((seen & kExclusive) != 0) {
            state_.wait(seen, std::memory_order_relaxed);
            seen = state_.load(std::memory_order_relaxed);
            continue;
        }
        if (state_.compare_exchange_weak(seen, seen | kExclusive, std::memory_order_acquire,
                                         std::memory_order_relaxed))
            break;
    }
    for (seen = state_.load(std::memory_order_acquire); seen != kExclusive;
         seen = state_.load(std::memory_order_acquire))
        state_.wait(seen, std::memory_order_acquire);
    owner_.store(std::this_thread::get_id(), std::memory_order_release);
    ownerDepth_ = 1;
}

void SharedLock::unlockExclusive() noexcept
{
    if (--ownerDepth_ > 0)
        return;
    owner_.store(std::thread::id{}, std::memory_order_release);
    state_.fetch_and(~kExclusive, std::memory_order_release);
    state_.notify_all();
}

} // namespace ptx
