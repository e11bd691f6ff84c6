/*
 * Converts between file ticks and milliseconds through a tick-ordered list of constant-tempo
 * stretches, each holding its start tick, the microseconds reached there and its microseconds per
 * quarter. The constructors build the list once; each conversion binary-searches it and
 * interpolates inside one stretch in wide arithmetic, with a 64-bit shortcut when one tempo runs
 * from tick 0. firstMillisReaching and lastMillisWithin invert millisToTick by checking their
 * answer against it directly.
 */
#include "realtime/ConductorClock.h"

#include "platform/MulDiv.h"
#include "realtime/MidiTempo.h"
#include "realtime/MidiTrackCursor.h"
#include "realtime/WideInt.h"

#include <algorithm>
#include <climits>
#include <limits>

namespace ptx {

namespace {

using Wide = WideInt;
constexpr auto saturate = saturateToInt64;

// Rounds up for positive b with truncating division: 7 / 2 gives 3, and 3 × 2 < 7 makes it 4.
Wide ceilDiv(Wide a, Wide b) noexcept
{
    const Wide q = a / b;
    return q * b < a ? q + 1 : q;
}

} // namespace

ConductorClock::ConductorClock(std::int16_t division, std::uint32_t microsPerQuarter)
    : division_(std::max<std::int16_t>(division, 1))
{
    // The searches start after this first stretch, so stepping back one from their result always
    // lands on a real stretch; a zero or negative division was raised to 1 above.
    stretches_.push_back({});
    if (microsPerQuarter != 0 && microsPerQuarter != kDefaultMicrosPerQuarter)
        stretches_.push_back({0, 0, Wide{microsPerQuarter}});
}

ConductorClock::ConductorClock(const MidiTrack& track, std::int16_t division)
    : division_(std::max<std::int16_t>(division, 1))
{
    // The same walk as MidiTempo's: every tempo change starts a stretch at
    // the microseconds the previous one reached there.
    stretches_.push_back({});
    MidiTrackCursor cursor(track.bytes);
    while (const auto change = nextTempo(cursor)) {
        const Stretch& s = stretches_.back();
        const Wide tick = cursor.tick();
        // Each start truncates the previous stretch's microseconds on its own: at division 480 and
        // 500000 µs a quarter, a change at tick 960 starts at 1000000 µs.
        stretches_.push_back({tick, s.micros + (tick - s.tick) * s.tempo / division_, Wide{change->microsPerQuarter}});
    }
}

// The stretch a tick falls in: a change counts only for ticks after it.
const ConductorClock::Stretch& ConductorClock::stretchOfTick(Wide tick) const noexcept
{
    // A stretch starting exactly at `tick` is skipped; its own start converts with the previous
    // tempo to the same microseconds.
    const auto after = std::partition_point(stretches_.begin() + 1, stretches_.end(),
                                            [tick](const Stretch& s) { return s.tick < tick; });
    return *(after - 1);
}

// The stretch a moment falls in: a change counts from its own microsecond on.
const ConductorClock::Stretch& ConductorClock::stretchOfMicros(Wide micros) const noexcept
{
    const auto after = std::partition_point(stretches_.begin() + 1, stretches_.end(),
                                            [micros](const Stretch& s) { return s.micros <= micros; });
    return *(after - 1);
}

std::int64_t ConductorClock::tickToMillis(std::int64_t tick) const noexcept
{
    // Matches the stretch formula, as the only stretch starts at 0: tick 480 at division 480 and
    // 500000 µs gives 500 ms.
    if (singleTempo() && tick > 0 && tick < kFastLimit)
        return tick * tempo() / division_ / 1000;
    const Stretch& s = stretchOfTick(tick);
    return saturate((s.micros + (Wide{tick} - s.tick) * s.tempo / division_) / 1000);
}

std::int64_t ConductorClock::millisToTick(std::int64_t millis) const noexcept
{
    if (singleTempo() && millis >= 0 && millis < kFastLimit)
        return millis * 1000 * division_ / tempo();
    const Wide target = Wide{millis} * 1000;
    const Stretch& s = stretchOfMicros(target);
    return saturate(s.tick + (target - s.micros) * division_ / s.tempo);
}

std::int64_t ConductorClock::nearestTickAt(std::int64_t millis) const noexcept
{
    // Half the tempo rounds halves up: 1 ms at division 480 and 500000 µs gives (480000 + 250000)
    // / 500000 = 1, where truncation gives 0.
    if (singleTempo() && millis > 0 && millis < kFastLimit)
        return (millis * 1000 * division_ + tempo() / 2) / tempo();
    const Wide target = Wide{millis} * 1000;
    const Stretch& s = stretchOfMicros(target);
    const Wide into = (target - s.micros) * division_;
    return saturate(s.tick + (into > 0 ? into + s.tempo / 2 : into) / s.tempo);
}

ConductorClock::Wide ConductorClock::microsReaching(Wide tick) const noexcept
{
    const auto after = std::partition_point(stretches_.begin() + 1, stretches_.end(),
                                            [tick](const Stretch& s) { return s.tick < tick; });
    const Stretch& s = *(after - 1);
    // The next stretch's start is a cap, since millisToTick there already gives that stretch's
    // tick, which is at least `tick`.
    Wide micros = s.micros + ceilDiv((tick - s.tick) * s.tempo, division_);
    if (after != stretches_.end())
        micros = std::min(micros, after->micros); // the next stretch starts at or after the tick
    return micros;
}

std::int64_t ConductorClock::firstMillisReaching(std::int64_t tick, std::int64_t from) const noexcept
{
    if (millisToTick(from) >= tick)
        return from;
    if (singleTempo() && tick > 0 && tick < kFastLimit && from >= 0) {
        // millis × 1000 × division ≥ tick × tempo, exactly.
        const std::int64_t step = std::int64_t{1000} * division_;
        // Division 480, 500000 µs, tick 1: ceil(500000 / 480000) = 2, and millisToTick(1) = 0
        // while millisToTick(2) = 1.
        return std::max((tick * tempo() + step - 1) / step, from);
    }
    // An estimate from the stretch, then made exact against millisToTick
    // itself (a step or two at most), so the answer can never disagree.
    std::int64_t t = std::max(saturate(ceilDiv(microsReaching(tick), 1000)), from);
    while (t > from && millisToTick(t - 1) >= tick)
        --t;
    while (millisToTick(t) < tick && t < std::numeric_limits<std::int64_t>::max())
        ++t;
    return t;
}

std::int64_t ConductorClock::lastMillisWithin(std::int64_t tick, std::int64_t from) const noexcept
{
    // tick + 1 would overflow, so the largest tick is its own answer.
    if (tick == std::numeric_limits<std::int64_t>::max())
        return tick;
    // When `from` already reaches tick + 1, this yields from - 1.
    return firstMillisReaching(tick + 1, from) - 1;
}

Millis ConductorClock::contextMillis(std::int64_t fileTick) const noexcept
{
    return Millis{static_cast<std::int32_t>(std::clamp<std::int64_t>(tickToMillis(fileTick), INT32_MIN, INT32_MAX))};
}

Tick ConductorClock::contextTick(Millis millis, std::int32_t ticksPerQuarter) const noexcept
{
    // Clamped to 32 bits, then rescaled to ticksPerQuarter: at division 480 and 1920 a quarter,
    // file tick 480 becomes 1920.
    const auto fileTicks = static_cast<std::int32_t>(std::clamp<std::int64_t>(millisToTick(millis.value), INT32_MIN, INT32_MAX));
    return Tick{MulDiv(fileTicks, ticksPerQuarter, division_)};
}

} // namespace ptx
