#pragma once
// SharedLock: the instance lock. Shared holders (the audio block, the
// dispatcher's forwarding to a hosted instrument, suspend and resume, editing
// operations) run side by side; the exclusive side is taken where the hosted
// instrument or the document is replaced, and waits until every shared holder
// has left.
//
// Two properties the plug-in relies on:
// - The audio thread never blocks on it: it calls tryLockShared() and outputs
//   silence for a block when the lock is held exclusively.
// - It is re-entrant for the thread that holds it exclusively: that thread may
//   take it again, exclusively or shared (an output switch calls back into the
//   dispatcher's forwarding path).
// Upgrading (taking it exclusively while holding it shared) would deadlock and
// is not done anywhere.

#include <atomic>
#include <cstdint>
#include <thread>

namespace ptx {

class SharedLock {
public:
    SharedLock() = default;
    SharedLock(const SharedLock&) = delete;
    SharedLock& operator=(const SharedLock&) = delete;

    // [ui] Waits while another thread holds it exclusively.
    void lockShared() noexcept;
    // [rt] Never waits; false when another thread holds it exclusively.
    bool tryLockShared() noexcept;
    // [any]
    void unlockShared() noexcept;

    // [ui] Waits until no other thread holds it, shared or exclusive.
    void lockExclusive() noexcept;
    // [ui]
    void unlockExclusive() noexcept;

    // [any] For tests and checks.
    bool heldExclusivelyByMe() const noexcept;
    std::int32_t sharedHolders() const noexcept;

private:
    // state_: number of shared holders, plus kExclusive while a thread owns it.
    static constexpr std::int32_t kExclusive = 1 << 30;

    std::atomic<std::int32_t> state_{0};
    std::atomic<std::thread::id> owner_{};
    std::int32_t ownerDepth_ = 0;       // exclusive re-entries, owner thread only
    std::int32_t ownerSharedDepth_ = 0; // shared takes by the owner, owner thread only
};

// RAII holders.
class SharedGuard {
public:
    explicit SharedGuard(SharedLock& lock) noexcept : lock_(lock) { lock_.lockShared(); } // [ui]
    ~SharedGuard() { lock_.unlockShared(); }
    SharedGuard(const SharedGuard&) = delete;
    SharedGuard& operator=(const SharedGuard&) = delete;

private:
    SharedLock& lock_;
};

class TrySharedGuard {
public:
    explicit TrySharedGuard(SharedLock& lock) noexcept : lock_(lock), owns_(lock.tryLockShared()) {} // [rt]
    ~TrySharedGuard()
    {
        if (owns_)
            lock_.unlockShared();
    }
    TrySharedGuard(const TrySharedGuard&) = delete;
    TrySharedGuard& operator=(const TrySharedGuard&) = delete;
    explicit operator bool() const noexcept { return owns_; }

private:
    SharedLock& lock_;
    bool owns_;
};

class ExclusiveGuard {
public:
    explicit ExclusiveGuard(SharedLock& lock) noexcept : lock_(lock) { lock_.lockExclusive(); } // [ui]
    ~ExclusiveGuard() { lock_.unlockExclusive(); }
    ExclusiveGuard(const ExclusiveGuard&) = delete;
    ExclusiveGuard& operator=(const ExclusiveGuard&) = delete;

private:
    SharedLock& lock_;
};

} // namespace ptx
