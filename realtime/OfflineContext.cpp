/*
 * Records what the player sends into a single MIDI track at file ticks, converting the context's
 * own tick positions to the clock's division and counting every message it cannot record.
 */
#include "realtime/OfflineContext.h"

#include "platform/MulDiv.h"
#include "realtime/Config.h"

#include <algorithm>

namespace ptx {

OfflineContext::OfflineContext(const ConductorClock& clock, std::int32_t ticksPerQuarter)
    : RtContext(Kind::Recording, true, nullptr, noSink_, ContextCapacities{})
    , clock_(clock)
    , ticksPerQuarter_(std::clamp(ticksPerQuarter, config::kMinTicksPerQuarter, config::kMaxTicksPerQuarter))
{
}

OfflineContext::~OfflineContext()
{
    close();
}

void OfflineContext::stop()
{
    const bool wasRunning = running();
    setRunning(false);
    if (wasRunning)
        output().contextStopped();
}

std::int64_t OfflineContext::fileTick(Tick tick) const noexcept
{
    // Equal rates pass the tick through without scaling by the clock's division over
    // ticksPerQuarter_.
    if (clock_.division() == ticksPerQuarter_)
        return tick.value;
    return MulDiv(tick.value, clock_.division(), ticksPerQuarter_);
}

std::int64_t OfflineContext::nearestFileTick(Millis now) noexcept
{
    // Caches one clock lookup per millisecond, so a repeated `now` returns the stored tick.
    if (now != cachedNow_) {
        cachedNow_ = now;
        cachedTick_ = clock_.nearestTickAt(now.value);
    }
    return cachedTick_;
}

void OfflineContext::sendAt(MidiMessage message, Millis) noexcept
{
    // Only channel messages with 7-bit data bytes are recorded; the `at` argument is ignored in
    // favour of now().
    if (!message.isChannel() || message.data1 > 0x7F || message.data2 > 0x7F) {
        ++refused_;
        return;
    }
    try {
        // As the recording context: the file tick nearest to the moment the
        // message left, never before its event's own tick.
        track_.appendDeltaTo(std::max(fileTick(position()), nearestFileTick(now())));
        track_.appendEvent(message.status, message.data1, message.data2);
    } catch (...) { // out of memory: the track keeps what it has
        ++refused_;
    }
}

Millis OfflineContext::tickToMillis(Tick tick) const noexcept
{
    return clock_.contextMillis(fileTick(tick));
}

Tick OfflineContext::millisToTick(Millis millis) const noexcept
{
    return clock_.contextTick(millis, ticksPerQuarter_);
}

} // namespace ptx
