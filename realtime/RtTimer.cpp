/*
 * Runs a periodic timer shared by port contexts. In Thread mode a thread at real-time priority
 * sleeps to absolute monotonic deadlines period_ apart and calls tick. Under the list lock, tick
 * applies the queued transport requests and then calls timerTick on each listed context. attach
 * reserves one list slot per attached context and starts the thread when none runs. detach joins
 * the thread when the count reaches zero, and shutDown joins it for good. Transport requests
 * arrive through a lock-free stack linked by nextPending_. Calls made on the period thread skip
 * the list lock it already holds.
 */
#include "realtime/RtTimer.h"

#include "platform/RealtimePriority.h"
#include "realtime/PortContext.h"

#include <algorithm>
#include <cerrno>
#include <time.h>

namespace ptx {

namespace {

constexpr long kNanosPerMilli = 1000000;
constexpr long kNanosPerSecond = 1000000000;

timespec monotonicNow() noexcept
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts;
}

void addMillis(timespec& ts, std::int32_t ms) noexcept
{
    // Carries whole seconds out of tv_nsec so the deadline stays normalized: 999500000 ns plus 2
    // ms gives one more second and 1500000 ns.
    ts.tv_nsec += static_cast<long>(ms) * kNanosPerMilli;
    ts.tv_sec += ts.tv_nsec / kNanosPerSecond;
    ts.tv_nsec %= kNanosPerSecond;
}

std::int64_t millisBetween(const timespec& from, const timespec& to) noexcept
{
    // Whole milliseconds from `from` to `to`, negative when `to` is earlier; the nanosecond part
    // truncates toward zero.
    return (static_cast<std::int64_t>(to.tv_sec) - from.tv_sec) * 1000 + (to.tv_nsec - from.tv_nsec) / kNanosPerMilli;
}

void sleepUntil(const timespec& deadline) noexcept
{
    // With an absolute deadline the sleep can simply be retried after a signal interrupts it,
    // without drifting. Any other result ends the wait.
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == EINTR) {
    }
}

} // namespace

RtTimer::RtTimer(const MonotonicClock& clock, Mode mode, Millis period)
    : clock_(clock)
    , mode_(mode)
    , period_(std::max(period, Millis{1}))
{
}

RtTimer::~RtTimer()
{
    // The lifecycle lock keeps destruction from racing attach and detach over the thread. quit_ is
    // set before wake, so a thread released from waiting on wakeups_ sees it and exits.
    std::lock_guard life(lifecycle_);
    if (thread_.joinable()) {
        quit_.store(true, std::memory_order_release);
        wake();
        thread_.join();
    }
}

RtTimer& RtTimer::shared()
{
    // A function-local static, built with the system clock on first use and destroyed at program
    // exit.
    static RtTimer timer(SystemClock::instance());
    return timer;
}

void RtTimer::attach()
{
    std::lock_guard life(lifecycle_);
    ++attached_;
    {
        std::lock_guard guard(listLock_);
        // One slot is reserved per attached context so that add() can append without allocating on
        // a real-time thread. The reserve does not shrink on detach.
        list_.reserve(static_cast<std::size_t>(attached_));
    }
    // After shutDown no thread is started again.
    if (mode_ == Mode::Thread && !thread_.joinable() && !shutDown_) {
        quit_.store(false, std::memory_order_release);
        thread_ = std::thread([this] { run(); });
        threadAlive_.store(true, std::memory_order_release);
    }
}

void RtTimer::detach()
{
    std::lock_guard life(lifecycle_);
    // Kept at zero or above, so an extra detach leaves the count at 0.
    attached_ = std::max(attached_ - 1, 0);
    if (attached_ == 0 && thread_.joinable()) {
        quit_.store(true, std::memory_order_release);
        wake();
        thread_.join();
        threadAlive_.store(false, std::memory_order_release);
    }
}

void RtTimer::shutDown()
{
    std::lock_guard life(lifecycle_);
    shutDown_ = true;
    if (thread_.joinable()) {
        quit_.store(true, std::memory_order_release);
        wake();
        thread_.join();
        threadAlive_.store(false, std::memory_order_release);
    }
}

bool RtTimer::onPeriodThread() const noexcept
{
    return periodThread_.load(std::memory_order_acquire) == std::this_thread::get_id();
}

void RtTimer::add(PortContext& context) noexcept
{
    const bool nested = onPeriodThread(); // the lock is ours already
    if (!nested)
        listLock_.lock();
    // A context already listed is not added twice. When no hole or reserved slot remains, the
    // context is left out and started_ is unchanged.
    if (std::find(list_.begin(), list_.end(), &context) == list_.end()) {
        // A slot emptied earlier in this period first: the reserve counts
        // every open context once.
        const auto hole = std::find(list_.begin(), list_.end(), nullptr);
        if (hole != list_.end()) {
            *hole = &context;
            started_.fetch_add(1, std::memory_order_acq_rel);
        } else if (list_.size() < list_.capacity()) {
            list_.push_back(&context); // reserved by attach(): no allocation
            started_.fetch_add(1, std::memory_order_acq_rel);
        }
    }
    if (!nested)
        listLock_.unlock();
    // Bumping wakeups_ lets a thread waiting on it recheck ticking().
    wake();
}

void RtTimer::remove(PortContext& context) noexcept
{
    const bool nested = onPeriodThread();
    if (!nested)
        listLock_.lock();
    const auto it = std::find(list_.begin(), list_.end(), &context);
    if (it != list_.end()) {
        // On the period thread, tick is walking list_ by index, and erasing would shift a context
        // past the loop. The slot is nulled here and removed by compact when the period ends.
        if (nested) {
            *it = nullptr;
            needsCompact_ = true;
        } else {
            list_.erase(it);
        }
        started_.fetch_sub(1, std::memory_order_acq_rel);
    }
    if (!nested)
        listLock_.unlock();
}

void RtTimer::push(PortContext& context) noexcept
{
    PortContext* head = pending_.load(std::memory_order_relaxed);
    // Links the context in front of the current head and retries if another pusher changed the
    // head meanwhile. The release order publishes nextPending_ to the acquire exchange in
    // applyRequests and forget.
    do {
        context.nextPending_ = head;
    } while (!pending_.compare_exchange_weak(head, &context, std::memory_order_release, std::memory_order_relaxed));
}

void RtTimer::post(PortContext& context) noexcept
{
    push(context);
    wake();
}

void RtTimer::forget(PortContext& context) noexcept
{
    const bool nested = onPeriodThread();
    if (!nested)
        listLock_.lock(); // periods take the pending list only under it
    // Takes the whole stack and pushes back every entry other than context, so any request it had
    // queued is dropped. The remaining entries end up in reverse order.
    PortContext* list = pending_.exchange(nullptr, std::memory_order_acquire);
    while (list != nullptr) {
        PortContext* next = list->nextPending_;
        if (list != &context)
            push(*list);
        list = next;
    }
    context.request_.store(0, std::memory_order_release);
    if (!nested)
        listLock_.unlock();
}

// Under the list lock, at the start of a period. A context whose own lock is
// busy keeps its request for the next period.
void RtTimer::applyRequests() noexcept
{
    PortContext* list = pending_.exchange(nullptr, std::memory_order_acquire);
    PortContext* retry = nullptr;
    while (list != nullptr) {
        PortContext* context = list;
        list = context->nextPending_; // read first: once applied, a new request may list it again
        // A context whose request could not be applied goes onto a local list rather than back
        // onto pending_, so this loop cannot meet it again in the same period.
        if (!context->applyRequest()) {
            context->nextPending_ = retry;
            retry = context;
        }
    }
    // Pushed back after the loop, so these requests are tried again next period.
    while (retry != nullptr) {
        PortContext* context = retry;
        retry = context->nextPending_;
        push(*context);
    }
}

void RtTimer::compact() noexcept
{
    if (needsCompact_)
        list_.erase(std::remove(list_.begin(), list_.end(), nullptr), list_.end());
    needsCompact_ = false;
}

Millis RtTimer::now() const noexcept
{
    // Clamped to 0..kEndOfMillis so that the 64-bit clock reading fits the 32-bit Millis.
    return Millis{static_cast<std::int32_t>(std::clamp<std::int64_t>(clock_.nowMillis(), 0, kEndOfMillis.value))};
}

void RtTimer::tick() noexcept
{
    // A caller that finds a period still running returns at once, without counting a skip.
    if (inPeriod_.exchange(true, std::memory_order_acquire))
        return; // a period is still running
    // A bounded number of tries: when another thread holds the list lock, the period is skipped
    // and counted instead of waited for.
    if (listLock_.tryLock(config::kDispatchLockTries)) {
        // Recording this thread's id lets add, remove and forget, when timerTick calls them, skip
        // the lock this thread already holds.
        periodThread_.store(std::this_thread::get_id(), std::memory_order_release);
        applyRequests();
        // One timestamp per period, so every context ticks against the same time. size() is read
        // again on each pass because add may append during the loop.
        const Millis time = now();
        for (std::size_t i = 0; i < list_.size(); ++i) { // a context may add or remove itself meanwhile
            if (PortContext* context = list_[i])
                context->timerTick(time);
        }
        compact();
        periodThread_.store(std::thread::id{}, std::memory_order_release);
        listLock_.unlock();
        periods_.fetch_add(1, std::memory_order_relaxed);
    } else {
        skipped_.fetch_add(1, std::memory_order_relaxed);
    }
    inPeriod_.store(false, std::memory_order_release);
}

void RtTimer::wake() noexcept
{
    wakeups_.fetch_add(1, std::memory_order_acq_rel);
    wakeups_.notify_all();
}

void RtTimer::run() noexcept
{
    raiseToRealtimePriority(kThreadPriority);
    timespec deadline = monotonicNow();
    while (!quit_.load(std::memory_order_acquire)) {
        const std::uint32_t seen = wakeups_.load(std::memory_order_acquire);
        // With nothing to tick, the thread blocks on wakeups_ until a wake changes it, checking
        // quit_ first. The deadline then restarts from now, so no burst of missed periods follows.
        if (!ticking()) {
            if (!quit_.load(std::memory_order_acquire))
                wakeups_.wait(seen, std::memory_order_acquire);
            deadline = monotonicNow();
            continue;
        }
        // Each deadline advances from the previous deadline, not from the wake time, so lateness
        // in one sleep does not shift the later periods.
        addMillis(deadline, period_.value);
        sleepUntil(deadline);
        const timespec woke = monotonicNow();
        // Waking later than the allowed lateness resets the schedule to now, instead of running
        // the missed periods back to back.
        if (millisBetween(deadline, woke) > config::kTimerMaxLateness.value)
            deadline = woke; // far behind: skip the missed periods
        tick();
    }
}

} // namespace ptx
