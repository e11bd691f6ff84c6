#pragma once
// Strong time types of the real-time engine. Song positions are counted in
// host ticks (`Tick`), the clock of a context in milliseconds since the
// process epoch (`Millis`), and positions inside an audio block in sample
// frames (`Frame`). Mixing them up is the classic timing bug, so each is its
// own type; conversions between them go through the tempo map or the block's
// sample rate, never through a bare int.
//
// Arithmetic saturates to the int32 range: kEndOfTime plus an offset stays
// the end of time instead of wrapping into the past (and signed overflow
// would be undefined behaviour on the audio thread). [any]

#include <compare>
#include <cstdint>
#include <limits>

namespace ptx {

namespace detail {

constexpr std::int32_t saturate(std::int64_t v) noexcept
{
    if (v > std::numeric_limits<std::int32_t>::max())
        return std::numeric_limits<std::int32_t>::max();
    if (v < std::numeric_limits<std::int32_t>::min())
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(v);
}

// One int32 time value tagged with its unit. Aggregate: Tick{480}.
template <class Unit>
struct TimeValue {
    std::int32_t value = 0;

    friend constexpr auto operator<=>(TimeValue, TimeValue) noexcept = default;
    friend constexpr bool operator==(TimeValue, TimeValue) noexcept = default;

    friend constexpr TimeValue operator+(TimeValue a, TimeValue b) noexcept
    {
        return TimeValue{saturate(std::int64_t{a.value} + b.value)};
    }
    friend constexpr TimeValue operator-(TimeValue a, TimeValue b) noexcept
    {
        return TimeValue{saturate(std::int64_t{a.value} - b.value)};
    }
    constexpr TimeValue& operator+=(TimeValue b) noexcept { return *this = *this + b; }
    constexpr TimeValue& operator-=(TimeValue b) noexcept { return *this = *this - b; }
};

struct TickUnit;
struct MillisUnit;
struct FrameUnit;

} // namespace detail

using Tick = detail::TimeValue<detail::TickUnit>;     // song position in host ticks
using Millis = detail::TimeValue<detail::MillisUnit>; // clock time in milliseconds
using Frame = detail::TimeValue<detail::FrameUnit>;   // sample frame inside a block

// The time of an event without duration, of an empty queue, and the tick
// and milliseconds of the tempo map's closing entry.
constexpr Tick kEndOfTime{std::numeric_limits<std::int32_t>::max()};
constexpr Millis kEndOfMillis{std::numeric_limits<std::int32_t>::max()};

} // namespace ptx
