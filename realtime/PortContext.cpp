#include "realtime/PortContext.h"

#include "platform/MulDiv.h"
#include "realtime/Config.h"
#include "realtime/RtTimer.h"
#include "realtime/TempoMap.h"

#include <algorithm>
#include <cassert>
#include <chrono>
#include <mutex>
#include <thread>

namespace ptx {

namespace {

constexpr int kTries = config::kDispatchLockTries;

// The posted request: the tick of a start in the low 32 bits, flags above.
// Requests merge: a start keeps an earlier stop (the stop still happens
// first), a stop drops an earlier start.
constexpr std::uint64_t kPending = std::uint64_t{1} << 32;
constexpr std::uint64_t kRun = std::uint64_t{1} << 33;        // locate to the tick and start
constexpr std::uint64_t kStopFirst = std::uint64_t{1} << 34;  // stop first (when running)
constexpr std::uint64_t kStopNotice = std::uint64_t{1} << 35; // a stop elsewhere: the player's note-offs
constexpr std::uint64_t kTickBits = 0xFFFFFFFFu;

std::uint64_t tickBits(Tick position) noexcept
{
    return static_cast<std::uint32_t>(position.value);
}

// How long a stopping thread waits for the timer to send the note-offs.
constexpr auto kHandOverDeadline = std::chrono::seconds(2);

} // namespace

PortContext::PortContext(const TempoMap& tempoMap, HostTransport& host, MidiSink& port, RtTimer& timer,
                         const RtTunables& tunables)
    : RtContext(Kind::Port, true, &tempoMap, port, tunables.port())
    , host_(host)
    , timer_(timer)
    , approxLimit_(tunables.approxLimit())
{
}

PortContext::~PortContext()
{
    close();
}

bool PortContext::allocateBuffers(ContextCapacities capacities)
{
    bool ok = history_.reset(host_.outputLatency());
    for (Bank& bank : banks_) {
        ok = bank.events.reset(static_cast<std::size_t>(capacities.events)) && ok;
        ok = bank.sideEvents.reset(static_cast<std::size_t>(capacities.sideEvents)) && ok;
    }
    if (ok && !attached_) {
        timer_.attach();
        attached_ = true;
    }
    setNow(timer_.now());
    drain_ = Drain{};
    lastDispatched_ = kNotDispatched;
    return ok;
}

void PortContext::freeBuffers()
{
    for (Bank& bank : banks_) {
        bank.events.reset(0);
        bank.sideEvents.reset(0);
    }
    history_.reset(Millis{0});
    sender_.release();
    if (attached_) {
        timer_.forget(*this); // no request of this context stays posted
        timer_.detach();
        attached_ = false;
    }
}

void PortContext::start()
{
    if (!isOpen())
        return;
    {
        std::lock_guard guard(lock_);
        if (!startLocked())
            return;
    }
    timer_.add(*this);
}

bool PortContext::startLocked() noexcept
{
    if (running())
        return false;
    readBank_.store(writeBank(), std::memory_order_relaxed);
    lastDispatched_ = kNotDispatched;
    history_.restart();
    setRunning(true);
    return true;
}

void PortContext::stop()
{
    timer_.forget(*this); // a start the host posted before must not undo this stop
    timer_.remove(*this); // no period dispatches this context after this line
    const bool wasRunning = running();
    {
        std::lock_guard guard(lock_);
        setRunning(false);
    }
    if (wasRunning)
        handOverStop();
}

// The player ends what still sounds: on the timer thread, which owns the
// port, unless this is that thread or there is none.
void PortContext::handOverStop() noexcept
{
    if (timer_.onPeriodThread()) {
        output().contextStopped();
        return;
    }
    if (timer_.threadAlive()) {
        const std::uint32_t seen = stopsHandedOver_.load(std::memory_order_acquire);
        post(kStopNotice, Tick{});
        const auto deadline = std::chrono::steady_clock::now() + kHandOverDeadline;
        while (stopsHandedOver_.load(std::memory_order_acquire) == seen && timer_.threadAlive()
               && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        timer_.forget(*this); // under the timer's list lock: no period carries it out from here on
        if (stopsHandedOver_.load(std::memory_order_acquire) != seen)
            return;
    }
    sender_.release(); // the timer sends no more for this context: this thread takes the port
    output().contextStopped();
}

void PortContext::locate(Tick position) noexcept
{
    if (!isOpen())
        return;
    std::lock_guard guard(lock_);
    for (const int index : {writeBank(), readBank()}) {
        if (index >= 0) {
            banks_[static_cast<std::size_t>(index)].events.clear();
            banks_[static_cast<std::size_t>(index)].sideEvents.clear();
        }
    }
    locateLocked(position);
}

// The timer's side of a locate: it never waits for a producer's queue lock.
bool PortContext::tryEmptyBanks() noexcept
{
    bool emptied = true;
    for (const int index : {writeBank(), readBank()}) {
        if (index >= 0) {
            emptied = banks_[static_cast<std::size_t>(index)].events.tryClear(kTries) && emptied;
            emptied = banks_[static_cast<std::size_t>(index)].sideEvents.tryClear(kTries) && emptied;
        }
    }
    return emptied;
}

// With the queues in use empty.
void PortContext::locateLocked(Tick position) noexcept
{
    setPosition(position);
    setNow(tickToMillis(position));
    lastDispatched_ = position;
    history_.restart();
}

void PortContext::requestStart(Tick position) noexcept
{
    post(kRun, position);
}

void PortContext::requestStop() noexcept
{
    post(kStopFirst, Tick{});
}

void PortContext::requestRestart(Tick position) noexcept
{
    post(kStopFirst | kRun, position);
}

bool PortContext::transportPending() const noexcept
{
    return (request_.load(std::memory_order_acquire) & kPending) != 0;
}

void PortContext::post(std::uint64_t bits, Tick position) noexcept
{
    std::uint64_t old = request_.load(std::memory_order_relaxed);
    std::uint64_t next = 0;
    do {
        if (bits & kStopNotice)
            next = old | kPending | kStopNotice;
        else if (bits & kRun)
            next = kPending | (old & (kStopFirst | kStopNotice)) | bits | tickBits(position);
        else
            next = kPending | (old & kStopNotice) | kStopFirst; // a stop drops a start posted before it
    } while (!request_.compare_exchange_weak(old, next, std::memory_order_acq_rel, std::memory_order_relaxed));
    if ((old & kPending) == 0)
        timer_.post(*this); // not yet on the timer's list
}

bool PortContext::applyRequest() noexcept
{
    if (!lock_.tryLock(kTries))
        return false; // a locate or stop from the UI holds it: next period
    std::lock_guard guard(lock_, std::adopt_lock);
    // A start empties the queues first; when a producer holds one, the
    // request stays whole for the next period. Taken only as it was seen.
    std::uint64_t request = request_.load(std::memory_order_acquire);
    for (int tries = 0;; ++tries) {
        if (tries == kTries || ((request & kRun) != 0 && !tryEmptyBanks()))
            return false;
        if (request_.compare_exchange_weak(request, 0, std::memory_order_acq_rel, std::memory_order_acquire))
            break;
    }
    if ((request & kStopNotice) != 0)
        output().contextStopped();
    if ((request & kStopFirst) != 0 && running()) {
        timer_.remove(*this);
        setRunning(false);
        output().contextStopped();
    }
    if ((request & kRun) != 0 && isOpen()) {
        locateLocked(Tick{static_cast<std::int32_t>(static_cast<std::uint32_t>(request & kTickBits))});
        if (startLocked())
            timer_.add(*this);
    }
    if ((request & kStopNotice) != 0) {
        stopsHandedOver_.fetch_add(1, std::memory_order_acq_rel);
    }
    return true;
}

void PortContext::sendAt(MidiMessage message, Millis at) noexcept
{
    [[maybe_unused]] const bool oneSender = sender_.accept();
    assert(oneSender && "a port takes its messages from one thread only");
    RtContext::sendAt(message, at);
}

void PortContext::switchWriteBank() noexcept
{
    const int next = (writeBank() + 1) % 3;
    banks_[static_cast<std::size_t>(next)].events.clear();
    banks_[static_cast<std::size_t>(next)].sideEvents.clear();
    writeBank_.store(next, std::memory_order_relaxed);
}

void PortContext::timerTick(Millis now) noexcept
{
    if (!lock_.tryLock(kTries))
        return; // a locate or stop is under way: next period
    std::lock_guard guard(lock_, std::adopt_lock);
    if (!running() || !isOpen())
        return;
    setNow(now);
    updatePosition(now);
    dispatch();
    lastWake_ = now;
}

void PortContext::updatePosition(Millis now) noexcept
{
    const TransportState host = host_.transport();
    hostPlaying_ = host.playing;
    if (!host.playing) {
        setPosition(host.position);
        return;
    }
    const Tick limit{MulDiv(approxLimit_, ticksPerQuarter(), 24)};
    history_.record(now, host.position, limit);
    const Millis latency = std::clamp(host_.outputLatency(), Millis{0},
                                      Millis{static_cast<std::int32_t>(history_.length()) - 1});
    setPosition(history_.at(now, latency));
}

void PortContext::follow() noexcept
{
    if (!followed_)
        output().followPosition(position());
    followed_ = true;
}

void PortContext::dispatch() noexcept
{
    followed_ = false;
    deliverPostedMessages();
    finishDrain();
    if (!source().playing() || !hostPlaying_) {
        history_.restart();
        follow();
        return;
    }
    const Tick position = this->position();
    if (lastDispatched_ != kNotDispatched && position < lastDispatched_) {
        switchReadBank();
        lastDispatched_ = position;
        output().positionJumpedBack(position);
        follow();
    }
    deliverDue(position);
    deliverDueSideEvents(position);
    lastDispatched_ = position;
    follow();
}

void PortContext::deliverDue(Tick position) noexcept
{
    EventQueue& queue = readBankQueues().events;
    RtEvent event;
    const Millis wake = now();
    const Millis wakeMillis = tickToMillis(position);
    // Bounded even while a producer keeps inserting; ends when the player
    // stops this context from inside a delivery.
    for (std::size_t n = queue.capacity(); n > 0 && running(); --n) {
        if (queue.tryPopDue(position, event, kTries) != EventQueue::Pop::Popped)
            break;
        follow(); // before the first event of this dispatch
        // An event became due somewhere inside the last period: the player
        // times it (and the strings of its stroke) from that moment, so the
        // timer's period is not added to every string of a strum.
        setNow(dueTime(wake, wakeMillis, event.tick));
        output().deliver(event, suspended());
    }
    setNow(wake);
}

// The clock time at which `tick` was reached, counted back from the wake-up
// along the tempo map; never before the last wake-up (it would have been
// sent then), nor further back than a late timer is followed, never after
// the wake-up.
Millis PortContext::dueTime(Millis wake, Millis wakeMillis, Tick tick) const noexcept
{
    const std::int32_t late = (wakeMillis - tickToMillis(tick)).value;
    const std::int32_t window = std::clamp((wake - lastWake_).value, 2 * config::kTimerPeriod.value,
                                           config::kTimerMaxLateness.value);
    return wake - Millis{std::clamp(late, 0, window)};
}

void PortContext::deliverDueSideEvents(Tick position) noexcept
{
    SideQueue& queue = readBankQueues().sideEvents;
    SideEvent event;
    for (std::size_t n = queue.capacity(); n > 0 && running(); --n) {
        if (queue.tryPopDue(position, event, kTries) != SideQueue::Pop::Popped)
            return;
        postDisplayEvent(event.item);
    }
}

void PortContext::switchReadBank() noexcept
{
    if (drain_.bank >= 0) // a drain from an earlier jump that never finished: drop its rest
        banks_[static_cast<std::size_t>(drain_.bank)].events.tryClear(kTries);
    drain_ = Drain{readBank(), false, Tick{}, lastDispatched_};
    readBank_.store((readBank() + 1) % 3, std::memory_order_relaxed);
    finishDrain();
}

// A pending note-off leaves at once when its note-on (whose tick it carries
// in `end`) was already sent: the note-on lay before the first event still
// waiting, or at or before the last dispatched position (two events of the
// same tick leave in the same dispatch). Everything else of the bank is
// dropped.
bool PortContext::drainEvents() noexcept
{
    EventQueue& queue = banks_[static_cast<std::size_t>(drain_.bank)].events;
    RtEvent event;
    for (std::size_t n = queue.capacity(); n > 0; --n) {
        switch (queue.tryPopFirst(event, kTries)) {
        case EventQueue::Pop::Busy:
            return false;
        case EventQueue::Pop::NothingDue:
            return true;
        case EventQueue::Pop::Popped:
            break;
        }
        if (!drain_.haveFirst) {
            drain_.first = event.tick;
            drain_.haveFirst = true;
        }
        const bool noteWasSent = event.end < drain_.first || event.end <= drain_.sentUpTo;
        if (event.message.isNoteOff() && noteWasSent)
            output().deliver(event, suspended());
    }
    return true;
}

void PortContext::finishDrain() noexcept
{
    if (drain_.bank < 0 || !drainEvents())
        return;
    if (banks_[static_cast<std::size_t>(drain_.bank)].sideEvents.tryClear(kTries))
        drain_.bank = -1;
}

RtContext::Counters PortContext::counters() const noexcept
{
    Counters c = RtContext::counters();
    for (const Bank& bank : banks_) {
        c.droppedEvents += bank.events.dropped();
        c.droppedSideEvents += bank.sideEvents.dropped();
    }
    return c;
}

} // namespace ptx
