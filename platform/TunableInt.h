#pragma once
// TunableInt: one integer of the profile's "Undocumented" section — its key,
// its default and the range it is clamped to when read. These values size
// real-time buffers and steps; a typo in a hand-edited profile must give a
// usable program, not a zero-sized queue or a 2 GB allocation. [any]

#include <algorithm>
#include <cstdint>
#include <string_view>

namespace ptx {

struct TunableInt {
    std::string_view key;
    std::int32_t defaultValue;
    std::int32_t min;
    std::int32_t max;

    constexpr std::int32_t clamp(std::int64_t v) const noexcept
    {
        return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, min, max));
    }
};

} // namespace ptx
