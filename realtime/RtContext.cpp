/*
 * Holds the part of an output context that every kind shares: opening and closing around the
 * kind's buffers and the message ring, the producer-side inserts into writeEvents() and
 * writeSideEvents(), the tempo-map conversions and the send path to the sink. Subclasses supply
 * start, stop, locate and the queues. Inserts and posted messages are accepted only while the
 * context is open.
 */
#include "realtime/RtContext.h"

#include "platform/MulDiv.h"
#include "realtime/Config.h"
#include "realtime/TempoMap.h"

#include <algorithm>

namespace ptx {

RtContext::RtContext(Kind kind, bool active, const TempoMap* tempoMap, MidiSink& sink, ContextCapacities capacities)
    : kind_(kind)
    , tempoMap_(tempoMap)
    , sink_(sink)
    , capacities_(capacities)
    , active_(active)
{
}

bool RtContext::open(RtSource& source, OutputStage& output)
{
    // Reopening closes first, so the old buffers are freed before new ones are allocated.
    if (isOpen())
        close();
    source_ = &source;
    output_ = &output;
    // A negative ring capacity becomes 0.
    const bool ok = ring_.reset(static_cast<std::size_t>(std::max(capacities_.ring, 0)))
                    && allocateBuffers(capacities_);
    if (!ok) {
        // On any failure both the kind's buffers and the ring are released, so a context that
        // failed to open holds nothing.
        freeBuffers();
        ring_.reset(0);
        return false;
    }
    // Stored with release only after every allocation, so a thread that sees isOpen() through its
    // acquire load also sees the buffers.
    open_.store(true, std::memory_order_release);
    return true;
}

void RtContext::close()
{
    if (!isOpen())
        return;
    // The context is stopped before open_ clears and its buffers are freed.
    stop();
    open_.store(false, std::memory_order_release);
    freeBuffers();
    ring_.reset(0);
}

void RtContext::requestStart(Tick position) noexcept
{
    locate(position);
    start();
}

void RtContext::requestStop() noexcept
{
    stop();
}

void RtContext::requestRestart(Tick position) noexcept
{
    stop();
    requestStart(position);
}

void RtContext::switchWriteBank() noexcept
{
    writeEvents().clear();
    writeSideEvents().clear();
}

bool RtContext::insertNote(RtEvent event) noexcept
{
    if (!isOpen())
        return false;
    // An event without duration goes in alone, with a negative tick raised to 0. A note is
    // inserted together with the note-off derived from it, through insertPair.
    if (event.end == kEndOfTime) {
        event.tick = std::max(event.tick, Tick{0});
        return writeEvents().insert(event);
    }
    const RtEvent off = noteOffOf(event);
    return writeEvents().insertPair(event, off);
}

bool RtContext::insertEvent(MidiMessage message, Tick tick) noexcept
{
    return insertNote(RtEvent{message, tick, kEndOfTime});
}

bool RtContext::insertSideEvent(std::uint32_t item, Tick tick) noexcept
{
    return isOpen() && writeSideEvents().insert(SideEvent{item, std::max(tick, Tick{0})});
}

bool RtContext::postMessage(MidiMessage message) noexcept
{
    return isOpen() && ring_.push(message);
}

std::int32_t RtContext::ticksPerQuarter() const noexcept
{
    return tempoMap_->ticksPerQuarter();
}

Millis RtContext::tickToMillis(Tick tick) const noexcept
{
    return tempoMap_->tickToMillis(tick);
}

Tick RtContext::millisToTick(Millis millis) const noexcept
{
    return tempoMap_->millisToTick(millis);
}

Tick RtContext::timeShift() const noexcept
{
    // Scales the stored units to ticks: a shift of a quarter of kTimeShiftPerQuarter comes out as
    // a quarter of ticksPerQuarter(), for example 240 ticks at 960 per quarter.
    return Tick{MulDiv(timeShift_.load(std::memory_order_relaxed), ticksPerQuarter(), config::kTimeShiftPerQuarter)};
}

void RtContext::sendAt(MidiMessage message, Millis at) noexcept
{
    sink_.send(message, std::min(at, now()));
}

void RtContext::postDisplayEvent(std::uint32_t item) noexcept
{
    // source_ stays null until the first open, so display events before then are dropped.
    if (source_)
        source_->displayEvent(item);
}

RtContext::Counters RtContext::counters() const noexcept
{
    // This base reports only the ring's drops; the other two counters stay 0 here.
    Counters c;
    c.droppedMessages = ring_.dropped();
    return c;
}

void RtContext::deliverPostedMessages() noexcept
{
    // Bounded by what the ring holds now, so a busy producer cannot keep the
    // driving thread here.
    MidiMessage m;
    for (std::size_t n = ring_.capacity(); n > 0 && ring_.pop(m); --n)
        output_->deliver(RtEvent{m, position(), kEndOfTime}, false);
}

} // namespace ptx
