#pragma once
// Ticks, tempos and microseconds of a hostile file can each be large; their
// products are kept in 128 bits and only the result is saturated. [any]

#include <cstdint>
#include <limits>

namespace ptx {

__extension__ typedef __int128 WideInt;

inline std::int64_t saturateToInt64(WideInt v) noexcept
{
    constexpr std::int64_t lo = std::numeric_limits<std::int64_t>::min();
    constexpr std::int64_t hi = std::numeric_limits<std::int64_t>::max();
    return v < lo ? lo : v > hi ? hi : static_cast<std::int64_t>(v);
}

} // namespace ptx
