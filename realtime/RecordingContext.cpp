/*
 * Builds a Standard MIDI File from what the player sends. The constructor lays out a placeholder
 * conductor track and an empty note track. setMeterKeyTempo or setConductor replace the conductor
 * and rebuild the ConductorClock from it, so millisecond and tick conversions follow the conductor
 * last set. sendAt appends each accepted channel message to the note track at a file tick, which
 * fileTick scales from the context's resolution to the file's division. finish closes the note
 * track once and writes the file, and later sendAt calls are refused.
 */
#include "realtime/RecordingContext.h"

#include "platform/MulDiv.h"
#include "realtime/Config.h"
#include "realtime/TempoMap.h"

#include <algorithm>
#include <bit>
#include <vector>

namespace ptx {

namespace {

// Microseconds per quarter fit the tempo event's 24 bits.
constexpr std::uint32_t kMaxMicrosPerQuarter = 0xFFFFFF;

// Turns a tempo counted in 1/unitsPerBpm beats per minute into microseconds per quarter. With
// unitsPerBpm 100, a tempo of 12000 (120 bpm) gives 60000000 × 100 / 12000 = 500000. A tempo of
// zero or below is treated as 1, and the result is held between 1 and the 24-bit maximum.
std::uint32_t microsPerQuarter(std::int32_t tempo, std::int32_t unitsPerBpm) noexcept
{
    const std::int32_t us = MulDiv(60000000, unitsPerBpm, std::max(tempo, 1));
    return std::min<std::uint32_t>(static_cast<std::uint32_t>(std::max(us, 1)), kMaxMicrosPerQuarter);
}

// The index of the lowest set bit, at most 16.
std::uint8_t denominatorPower(std::int32_t denominator) noexcept
{
    // A time signature stores its denominator as a power of two, so 8 gives 3. For other values
    // this takes the lowest set bit, so 12 gives 2. countr_zero of 0 is 32, which the cap brings
    // down to 16.
    return static_cast<std::uint8_t>(std::min(std::countr_zero(static_cast<std::uint32_t>(denominator)), 16));
}

void appendMeter(MidiTrack& track, Meter meter)
{
    track.appendTimeSignature(static_cast<std::uint8_t>(meter.numerator), denominatorPower(meter.denominator), 24, 8);
}

} // namespace

// The division is raised to at least 1 and ticksPerQuarter is clamped to the configured range,
// because both are divisors in fileTick and in the clock. The base gets no tempo map, since this
// class answers the conversions itself, and gets the null sink, since messages go into the file
// instead.
RecordingContext::RecordingContext(std::int16_t division, std::int32_t ticksPerQuarter, const RtTunables& tunables)
    : SteppingContext(Kind::Recording, true, nullptr, noSink_, tunables.instrument(), Millis{tunables.stepMs()})
    , clock_(std::max<std::int16_t>(division, 1))
    , ticksPerQuarter_(std::clamp(ticksPerQuarter, config::kMinTicksPerQuarter, config::kMaxTicksPerQuarter))
{
    file_.format = 1;
    file_.division = clock_.division();
    // Track 0 is the conductor and track 1 holds the notes, matching conductor() and notes(). The
    // conductor holds only an end of track until a setter replaces it.
    MidiTrack& conductor = file_.addTrack();
    conductor.appendDelta(0);
    conductor.appendEndOfTrack();
    // The reserve spares most of sendAt's appends from growing the note track.
    file_.addTrack().reserve(config::kRecordingTrackReserve);
}

RecordingContext::~RecordingContext()
{
    close();
}

// The new conductor is built apart and moved in only when complete, so a throw partway leaves the
// old one in place. The clock is rebuilt from it afterwards; otherwise conversions would keep the
// previous conductor.
void RecordingContext::setMeterKeyTempo(Meter meter, std::int8_t key, std::int32_t tempoHundredths)
{
    MidiTrack track;
    track.appendDelta(0);
    appendMeter(track, meter);
    track.appendDelta(0);
    track.appendKeySignature(key, false);
    track.appendDelta(0);
    track.appendTempo(microsPerQuarter(tempoHundredths, 100));
    track.appendDelta(0);
    track.appendEndOfTrack();
    conductor() = std::move(track);
    clock_ = ConductorClock(conductor(), file_.division);
}

void RecordingContext::setConductor(const TempoMap& tempoMap, std::span<const MeterChange> meters)
{
    const TempoMap::Copy map = tempoMap.copy();
    const std::int32_t mapTicks = map.ticksPerQuarter;
    // Map ticks are scaled to the file's division, and negative ticks count as 0. A map at 960 per
    // quarter into a 480 division puts tick 1920 at 960.
    auto toFile = [&](Tick t) { return std::int64_t{MulDiv(std::max(t.value, 0), file_.division, mapTicks)}; };

    MidiTrack track;
    std::size_t meter = 0;
    // The meter index only moves forward, so meters must come sorted by tick. A meter at or before
    // t is written before the tempo at t.
    auto meterDueBefore = [&](Tick t) { return meter < meters.size() && meters[meter].tick <= t; };
    auto appendMeters = [&](Tick upTo) {
        for (; meterDueBefore(upTo); ++meter) {
            track.appendDeltaTo(toFile(meters[meter].tick));
            appendMeter(track, meters[meter].meter);
        }
    };
    // The closing entry of the map is no tempo change.
    for (std::size_t i = 0; i + 1 < map.segments.size(); ++i) {
        const TempoSegment& s = map.segments[i];
        appendMeters(s.tick); // a meter at the same tick comes first
        track.appendDeltaTo(toFile(s.tick));
        // The map's tempos are in 1/1000 bpm, hence the unit of 1000 here.
        track.appendTempo(microsPerQuarter(s.tempo, 1000));
    }
    // Flushes every meter change that lies after the last tempo segment.
    appendMeters(kEndOfTime);
    track.appendDelta(0);
    track.appendEndOfTrack();
    conductor() = std::move(track);
    clock_ = ConductorClock(conductor(), file_.division);
}

std::int64_t RecordingContext::fileTick(Tick tick) const noexcept
{
    // For example, a context at 960 ticks per quarter writing into a 480 division halves every
    // tick.
    return MulDiv(tick.value, file_.division, ticksPerQuarter_);
}

void RecordingContext::sendAt(MidiMessage message, Millis) noexcept
{
    // After finish, and for non-channel messages or data bytes above 0x7F, the message is counted
    // as refused and nothing is written.
    if (finished_ || !message.isChannel() || message.data1 > 0x7F || message.data2 > 0x7F) {
        ++refused_;
        return;
    }
    try {
        // The file tick nearest to the moment the message left: a string
        // 4 ms into a strum lands 4.2 ms in rather than 2.1 ms (ticks of
        // 2.08 ms at 240 per quarter), never before its event's own tick.
        const std::int64_t nearest = clock_.nearestTickAt(now().value);
        notes().appendDeltaTo(std::max(fileTick(position()), nearest));
        notes().appendEvent(message.status, message.data1, message.data2);
    } catch (...) { // out of memory: the file keeps what it has
        ++refused_;
    }
}

void RecordingContext::finish(ByteStream& stream)
{
    // The end of track is appended only on the first call, so a second finish writes the same file
    // again, for example to another stream.
    if (!finished_) {
        notes().appendDelta(0);
        notes().appendEndOfTrack();
        finished_ = true;
    }
    file_.write(stream);
}

Millis RecordingContext::tickToMillis(Tick tick) const noexcept
{
    // Goes through file ticks and the conductor clock, so the result follows the conductor set
    // here rather than any host tempo map.
    return clock_.contextMillis(fileTick(tick));
}

Tick RecordingContext::millisToTick(Millis millis) const noexcept
{
    return clock_.contextTick(millis, ticksPerQuarter_);
}

} // namespace ptx
