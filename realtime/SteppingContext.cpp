/*
 * Implements the stepping context's advances: each one takes the context's recursive spin lock
 * with a bounded number of tries and returns at once when locate or stop holds it, so the
 * real-time caller leaves the work for its next block instead of waiting. advanceToTick repeatedly
 * peeks the earliest queued tick, steps the clock towards it (capped at `end`) and pops every
 * event now due; side events follow once at the end. Every step counts against a shared budget per
 * advance.
 */
#include "realtime/SteppingContext.h"

#include "realtime/Config.h"

#include <algorithm>
#include <mutex>

namespace ptx {

namespace {

constexpr int kTries = config::kDispatchLockTries;

} // namespace

SteppingContext::SteppingContext(Kind kind, bool active, const TempoMap* tempoMap, MidiSink& sink,
                                 ContextCapacities capacities, Millis step)
    : RtContext(kind, active, tempoMap, sink, capacities)
    , step_(std::clamp(step, Millis{config::kInstrumentStepMs.min}, Millis{config::kInstrumentStepMs.max}))
{
}

bool SteppingContext::allocateBuffers(ContextCapacities capacities)
{
    // Both queues are reset before the results are combined, so one failing does not leave the
    // other unsized.
    const bool events = events_.reset(static_cast<std::size_t>(capacities.events));
    const bool sides = sideEvents_.reset(static_cast<std::size_t>(capacities.sideEvents));
    return events && sides;
}

void SteppingContext::freeBuffers()
{
    events_.reset(0);
    sideEvents_.reset(0);
}

void SteppingContext::start()
{
    if (isOpen())
        setRunning(true);
}

void SteppingContext::stop()
{
    bool wasRunning = false;
    {
        std::lock_guard guard(lock_);
        wasRunning = running();
        setRunning(false);
    }
    // The player is told outside the lock, and only for a running-to-stopped change; a second stop
    // says nothing.
    if (wasRunning)
        output().contextStopped();
}

void SteppingContext::locate(Tick position) noexcept
{
    std::lock_guard guard(lock_);
    // Queued events belong to the old position; the clock is re-derived from the tempo map so
    // stepping resumes at the located time.
    events_.clear();
    sideEvents_.clear();
    setPosition(position);
    setNow(timeAt(position));
}

Tick SteppingContext::positionAt(Millis time) noexcept
{
    return tempoMap().millisToTick(time, cursor_);
}

Millis SteppingContext::timeAt(Tick position) noexcept
{
    return tempoMap().tickToMillis(position, cursor_);
}

void SteppingContext::advanceToTime(Millis time) noexcept
{
    if (!isOpen() || !lock_.tryLock(kTries))
        return;
    std::lock_guard guard(lock_, std::adopt_lock);
    deliverPostedMessages();
    // Step 1 ms, clock 10, time 12: the player follows at clock 10, 11 and 12, and the clock ends
    // at 13.
    for (int steps = 0; now() <= time && steps < config::kMaxStepsPerAdvance; ++steps) {
        output().followPosition(position());
        setNow(now() + step_);
    }
    // Leaves the clock past `time`, as a finished loop would.
    if (now() <= time) // a wild target: jump rather than freeze the audio thread
        setNow(time + step_);
}

void SteppingContext::stepTowards(Tick target, int& steps) noexcept
{
    while (position() < target && steps < config::kMaxStepsPerAdvance) {
        ++steps;
        const Millis next = now() + step_;
        const Tick reached = positionAt(next);
        // Clock 100, step 1, target tick 500, positionAt(101) = 510: the position becomes 500 and
        // the clock stays at 100, so the loop ends with the event exactly due.
        if (reached > target) { // taken back: the event must not leave late
            setPosition(target);
        } else {
            setNow(next);
            setPosition(reached);
        }
        output().followPosition(position());
    }
    if (position() < target) { // step budget spent: jump there
        setNow(timeAt(target));
        setPosition(target);
        output().followPosition(position());
    }
}

void SteppingContext::deliverDueEvents() noexcept
{
    RtEvent event;
    // Capacity caps the pops, so a producer refilling the queue cannot keep this loop running.
    for (std::size_t n = events_.capacity(); n > 0; --n) {
        if (events_.tryPopDue(position(), event, kTries) != EventQueue::Pop::Popped)
            break;
        output().deliver(event, false);
    }
}

void SteppingContext::deliverDueSideEvents() noexcept
{
    SideEvent side;
    for (std::size_t n = sideEvents_.capacity(); n > 0; --n) {
        if (sideEvents_.tryPopDue(position(), side, kTries) != SideQueue::Pop::Popped)
            break;
        postDisplayEvent(side.item);
    }
}

void SteppingContext::advanceToTick(Tick end, bool followAtEnd) noexcept
{
    if (!isOpen() || !lock_.tryLock(kTries))
        return;
    std::lock_guard guard(lock_, std::adopt_lock);
    deliverPostedMessages();
    int steps = 0;
    for (std::size_t rounds = events_.capacity() + 1; rounds > 0; --rounds) {
        const std::optional<Tick> first = events_.tryFirstTick(kTries);
        if (!first)
            break; // a producer holds the queue: the rest waits for the next block
        stepTowards(std::min(end, *first), steps);
        // Stops once the earliest event lies past `end`; otherwise the position now equals its
        // tick and it is delivered.
        if (*first > end || *first > position())
            break;
        deliverDueEvents();
    }
    deliverDueSideEvents();
    if (followAtEnd)
        output().followPosition(position());
}

SteppingContext::Counters SteppingContext::counters() const noexcept
{
    Counters c = RtContext::counters();
    c.droppedEvents = events_.dropped();
    c.droppedSideEvents = sideEvents_.dropped();
    return c;
}

} // namespace ptx
