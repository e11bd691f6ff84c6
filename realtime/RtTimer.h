#pragma once
// RtTimer: the one timer thread of the process that dispatches every
// running port context every 2 ms. It sleeps with clock_nanosleep on
// CLOCK_MONOTONIC towards absolute deadlines, so periods do not drift; when
// it wakes up far too late it skips the missed periods instead of running
// them back to back.
//
// The thread exists while at least one port context is open (attach/detach,
// UI thread); it ticks only while at least one is started and otherwise
// parks without using the CPU. Starting and stopping a context therefore
// never creates or joins a thread, and never allocates: the list of started
// contexts is reserved for every open context.
//
// The list has its own lock. The timer thread only tries it and skips a
// period when a starting or stopping thread holds it; remove() returns only
// once no period is dispatching the removed context any more, because the
// thread holds the list lock for the whole period.
//
// A context may also be stopped from inside a period (by its player): the
// timer thread then already holds the list lock, so the entry is only
// cleared and the list compacted when the period ends.
//
// The host's real-time thread takes neither lock: it posts its transport
// requests (PortContext::requestStart/Stop) on a lock-free list of pending
// contexts (post), which the timer carries out at the start of its next
// period, and the timer ticks while that list is not empty.
//
// Manual mode has no thread: tests call tick() after moving the clock.

#include "platform/MonotonicClock.h"
#include "realtime/Config.h"
#include "realtime/SpinLock.h"
#include "realtime/TimeTypes.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace ptx {

class PortContext;

class RtTimer {
public:
    enum class Mode : std::uint8_t { Thread, Manual };

    explicit RtTimer(const MonotonicClock& clock, Mode mode = Mode::Thread, Millis period = config::kTimerPeriod);
    ~RtTimer();
    RtTimer(const RtTimer&) = delete;
    RtTimer& operator=(const RtTimer&) = delete;

    // [ui] The process-wide timer on the system clock.
    static RtTimer& shared();

    // [ui] A port context opened or closed.
    void attach();
    void detach();

    // [ui] Ends the thread for good: no period runs after this returns and
    // contexts opened later never tick. For process exit, when a host quits
    // without closing its instances and the process-wide objects the
    // contexts read are about to be destroyed.
    void shutDown();

    // [any] Start and stop dispatching a context (idempotent).
    void add(PortContext& context) noexcept;
    void remove(PortContext& context) noexcept;

    // [rt] A context has a request posted (once per request: the context
    // knows whether it is listed already). Lock-free, never allocates.
    void post(PortContext& context) noexcept;
    // [ui] The context's posted request is dropped and it leaves the list
    // of pending contexts (before it closes).
    void forget(PortContext& context) noexcept;

    // [any] Whether periods run (some context is started or has a request).
    bool ticking() const noexcept
    {
        return started_.load(std::memory_order_acquire) > 0 || pending_.load(std::memory_order_acquire) != nullptr;
    }
    // [any] Whether the timer thread exists.
    bool threadAlive() const noexcept { return threadAlive_.load(std::memory_order_acquire); }
    // [any] Periods run so far, and periods skipped because the list was busy.
    std::uint64_t periods() const noexcept { return periods_.load(std::memory_order_relaxed); }
    std::uint64_t skipped() const noexcept { return skipped_.load(std::memory_order_relaxed); }

    // [rt] One period: every started context updates its position and
    // dispatches at the clock's current time.
    void tick() noexcept;

    // [any]
    Millis now() const noexcept;
    Mode mode() const noexcept { return mode_; }

    // [any] Whether the caller is the thread running a period now.
    bool onPeriodThread() const noexcept;

private:
    void run() noexcept;
    void wake() noexcept;
    void push(PortContext& context) noexcept;
    void applyRequests() noexcept;

    const MonotonicClock& clock_;
    const Mode mode_;
    // SCHED_FIFO when the system allows it: a timer that wakes late sends
    // late. Below the host's own task thread, whose positions it reads.
    static constexpr int kThreadPriority = 78;
    const Millis period_;

    std::mutex lifecycle_; // attach/detach only (UI side)
    int attached_ = 0;
    std::thread thread_;
    std::atomic<bool> quit_{false};
    bool shutDown_ = false; // under lifecycle_
    std::atomic<std::uint32_t> wakeups_{0};

    void compact() noexcept;

    SpinLock listLock_;
    std::vector<PortContext*> list_; // null entries: removed during a period
    bool needsCompact_ = false;
    std::atomic<std::thread::id> periodThread_{};
    std::atomic<PortContext*> pending_{nullptr}; // linked through PortContext::nextPending_
    std::atomic<bool> threadAlive_{false};
    std::atomic<int> started_{0};
    std::atomic<bool> inPeriod_{false};
    std::atomic<std::uint64_t> periods_{0};
    std::atomic<std::uint64_t> skipped_{0};
};

} // namespace ptx
