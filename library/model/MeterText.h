#pragma once
// The meter text of the library ("4/4", "6/8") read into the numbers the
// pattern decoder takes. A missing or malformed part reads as 4, so a bad
// text gives 4/4 rather than an unplayable pattern. [any]

#include <cstdint>
#include <optional>
#include <string_view>

namespace ptx {

struct MeterFraction {
    std::int32_t numerator = 4;
    std::int32_t denominator = 4;
    bool operator==(const MeterFraction&) const = default;
};

// The largest part taken as it stands: meters are drawn with at most two
// digits, and anything longer cannot be a meter.
inline constexpr std::int32_t kMaxMeterPart = 99;

// Nothing for an empty text (the pattern then keeps its own meter). [any]
std::optional<MeterFraction> parseMeterText(std::string_view text);

} // namespace ptx
