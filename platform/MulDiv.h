#pragma once
// MulDiv: a × b / c through a 64-bit intermediate, truncated toward zero.
// Every tick <-> millisecond conversion goes through it so that offline
// rendering and real-time playback round identically. [any]

#include <cstdint>

namespace ptx {

// c == 0 yields 0 rather than a trap: a zero tempo or division is a caller
// bug, but it must not take down the audio thread. A result beyond int32 is
// saturated for the same reason.
constexpr std::int32_t MulDiv(std::int32_t a, std::int32_t b, std::int32_t c) noexcept
{
    if (c == 0)
        return 0;
    const std::int64_t r = static_cast<std::int64_t>(a) * b / c; // C++ truncates toward zero
    if (r > INT32_MAX)
        return INT32_MAX;
    if (r < INT32_MIN)
        return INT32_MIN;
    return static_cast<std::int32_t>(r);
}

} // namespace ptx
