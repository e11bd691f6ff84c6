#include "realtime/PortContext.h"

#include "platform/MulDiv.h"
#include "realtime/Config.h"
#include "realtime/RtTimer.h"
#include "realtime/TempoMap.h"

#include <algorithm>
#include <mutex>

namespace ptx {

namespace {

constexpr int kTries = config::kDispatchLockTries;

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
    if (attached_) {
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
        if (running())
            return;
        readBank_.store(writeBank(), std::memory_order_relaxed);
        lastDispatched_ = kNotDispatched;
        history_.restart();
        setRunning(true);
    }
    timer_.add(*this);
}

void PortContext::stop()
{
    timer_.remove(*this); // no period dispatches this context after this line
    const bool wasRunning = running();
    {
        std::lock_guard guard(lock_);
        setRunning(false);
    }
    if (wasRunning)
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
    setPosition(position);
    setNow(tickToMillis(position));
    lastDispatched_ = position;
    history_.restart();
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
