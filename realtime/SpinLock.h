#pragma once
// SpinLock: the critical section of a queue, a context or the timer list.
// Held only for a bounded, allocation-free stretch (one sorted insert, one
// pop, a pointer swap), so producers simply spin for it. The real-time side
// never spins without bound: it uses tryLock(tries) and, when a producer
// holds the lock (perhaps a preempted UI thread), leaves the work for its
// next period instead of waiting. Satisfies Lockable, so std::lock_guard
// works for the producer side, and std::lock_guard with std::adopt_lock after
// a successful tryLock. [any]

#include <atomic>
#include <thread>

namespace ptx {

class SpinLock {
public:
    // Times the calling thread found a lock taken (a lock() that had to spin,
    // a tryLock(tries) that gave up): the proof that a real-time thread never
    // waited. Counted only on contention.
    static long contendedOnThisThread() noexcept { return contended(); }

    void lock() noexcept
    {
        if (try_lock())
            return;
        ++contended();
        for (int spins = 0; !try_lock(); ++spins) {
            if (spins >= kSpinsBeforeYield)
                std::this_thread::yield();
        }
    }

    bool try_lock() noexcept
    {
        return !flag_.load(std::memory_order_relaxed) && !flag_.exchange(true, std::memory_order_acquire);
    }

    // Tries up to `tries` times, without yielding.
    bool tryLock(int tries) noexcept
    {
        for (int i = 0; i < tries; ++i) {
            if (try_lock())
                return true;
        }
        ++contended();
        return false;
    }

    void unlock() noexcept { flag_.store(false, std::memory_order_release); }

private:
    static long& contended() noexcept
    {
        thread_local long count = 0;
        return count;
    }

    static constexpr int kSpinsBeforeYield = 100;
    std::atomic<bool> flag_{false};
};

// A SpinLock its holder may take again: a context's lock, because the
// player may stop or locate its own context from inside a dispatch, on the
// thread that already holds it. [any]
class RecursiveSpinLock {
public:
    void lock() noexcept
    {
        if (!reenter())
            lock_.lock(), own();
    }
    bool try_lock() noexcept { return tryLock(1); }
    bool tryLock(int tries) noexcept
    {
        if (reenter())
            return true;
        if (!lock_.tryLock(tries))
            return false;
        own();
        return true;
    }
    void unlock() noexcept
    {
        if (--depth_ == 0) {
            owner_.store(std::thread::id{}, std::memory_order_relaxed);
            lock_.unlock();
        }
    }

private:
    bool reenter() noexcept
    {
        if (owner_.load(std::memory_order_relaxed) != std::this_thread::get_id())
            return false;
        ++depth_;
        return true;
    }
    void own() noexcept
    {
        owner_.store(std::this_thread::get_id(), std::memory_order_relaxed);
        depth_ = 1;
    }

    SpinLock lock_;
    std::atomic<std::thread::id> owner_{};
    int depth_ = 0; // touched only by the holder
};

} // namespace ptx
