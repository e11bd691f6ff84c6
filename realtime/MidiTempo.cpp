/*
 * Walks a track's valid tempo events with a cursor to convert between ticks and milliseconds, and
 * finds the track's first time signature. Both conversions advance the same Stretch record one
 * tempo change at a time: the tick where the current tempo began, the microseconds elapsed before
 * it and the tempo. The arithmetic stays in wide integers and passes through saturateToInt64 only
 * at the end.
 */
#include "realtime/MidiTempo.h"

#include "realtime/WideInt.h"

#include <limits>

namespace ptx {

namespace {

using Wide = WideInt;
constexpr auto saturate = saturateToInt64;

bool readTempo(const MidiEvent& e, std::uint32_t& microsPerQuarter) noexcept
{
    // A tempo payload must be exactly 3 bytes, read most significant first, and a value of 0 is
    // rejected as well.
    if (!e.isMeta() || e.data1 != kMetaTempo || e.payload.size() != 3)
        return false;
    microsPerQuarter = (std::uint32_t{e.payload[0]} << 16) | (std::uint32_t{e.payload[1]} << 8) |
                       e.payload[2];
    return microsPerQuarter != 0;
}

// The tempo walk shared by both directions: stretches of constant tempo,
// each with its first tick and the microseconds elapsed before it.
struct Stretch {
    Wide tick = 0;
    Wide micros = 0;
    Wide tempo = kDefaultMicrosPerQuarter;
};

Wide stretchMicros(const Stretch& s, Wide toTick, Wide division) noexcept
{
    // With division 96 and 500000 µs per quarter, 48 ticks into a stretch give 48 × 500000 / 96 =
    // 250000 µs.
    return (toTick - s.tick) * s.tempo / division; // truncates toward zero
}

} // namespace

std::optional<TempoChange> nextTempo(MidiTrackCursor& cursor) noexcept
{
    const std::int64_t from = cursor.tick();
    MidiEvent event;
    while (cursor.next(event) == MidiReadStatus::Event) {
        std::uint32_t tempo = 0;
        if (readTempo(event, tempo))
            return TempoChange{cursor.tick() - from, tempo};
    }
    return std::nullopt;
}

std::optional<MidiMeter> nextMeter(const MidiTrack& track) noexcept
{
    MidiTrackCursor cursor(track.bytes);
    MidiEvent event;
    while (cursor.next(event) == MidiReadStatus::Event)
        if (event.isMeta() && event.data1 == kMetaTimeSignature && event.payload.size() >= 2)
            return MidiMeter{event.payload[0], event.payload[1]};
    return std::nullopt;
}

std::optional<std::int64_t> tickToMillis(const MidiTrack& track, std::int64_t tick,
                                         std::int16_t division) noexcept
{
    if (division <= 0)
        return std::nullopt;
    MidiTrackCursor cursor(track.bytes);
    Stretch s;
    while (const auto change = nextTempo(cursor)) {
        // A change at or after the target tick does not affect it. The loop also stops when tempos
        // run out or the cursor meets damage, leaving the rest at the last tempo.
        if (cursor.tick() >= tick)
            break;
        s.micros += stretchMicros(s, cursor.tick(), division);
        s.tick = cursor.tick();
        s.tempo = change->microsPerQuarter;
    }
    return saturate((s.micros + stretchMicros(s, tick, division)) / 1000);
}

namespace {

std::optional<std::int64_t> tickAt(const MidiTrack& track, std::int64_t millis, std::int16_t division,
                                   bool nearest) noexcept
{
    if (division <= 0)
        return std::nullopt;
    const Wide target = Wide{millis} * 1000;
    MidiTrackCursor cursor(track.bytes);
    Stretch s;
    while (const auto change = nextTempo(cursor)) {
        const Wide end = s.micros + stretchMicros(s, cursor.tick(), division);
        if (end > target)
            break;
        s.micros = end;
        s.tick = cursor.tick();
        s.tempo = change->microsPerQuarter;
    }
    const Wide into = (target - s.micros) * division;
    // Rounding adds half a tempo before dividing, and only for a positive remainder, so moments
    // before 0 still truncate. With division 96 and tempo 500000, 3 ms gives into = 288000: the
    // truncated tick is 0, the nearest (288000 + 250000) / 500000 = 1.
    return saturate(s.tick + (nearest && into > 0 ? into + s.tempo / 2 : into) / s.tempo);
}

} // namespace

std::optional<std::int64_t> millisToTick(const MidiTrack& track, std::int64_t millis,
                                         std::int16_t division) noexcept
{
    return tickAt(track, millis, division, false);
}

std::optional<std::int64_t> nearestTickAt(const MidiTrack& track, std::int64_t millis,
                                          std::int16_t division) noexcept
{
    return tickAt(track, millis, division, true);
}

} // namespace ptx
