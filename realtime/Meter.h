#pragma once
// Meter and the tick offset. The host counts its song from its own bar 1;
// the user's bar offset moves song tick 0 to a later host bar, so every host
// position gets tick offset = bar offset × ticks per bar added. [any]

#include "platform/MulDiv.h"
#include "realtime/TimeTypes.h"

#include <cstdint>

namespace ptx {

struct Meter {
    std::int8_t numerator = 4;
    std::int8_t denominator = 4;
};

// A meter from a tick on (a host tempo list's meter entry).
struct MeterChange {
    Tick tick;
    Meter meter;
};

// Ticks per bar = numerator × (4 × ticks per quarter) / denominator. A
// meter a host reports as 0/0 counts as 4/4 rather than dividing by zero.
constexpr Tick ticksPerBar(Meter meter, std::int32_t ticksPerQuarter) noexcept
{
    if (meter.numerator <= 0 || meter.denominator <= 0)
        meter = Meter{};
    return Tick{MulDiv(meter.numerator, ticksPerQuarter * 4, meter.denominator)};
}

constexpr Tick tickOffset(std::int32_t barOffset, Meter meter, std::int32_t ticksPerQuarter) noexcept
{
    return Tick{MulDiv(barOffset, ticksPerBar(meter, ticksPerQuarter).value, 1)};
}

} // namespace ptx
