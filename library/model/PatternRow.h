#pragma once
// PatternRow: one pattern as the library stores it, with the descriptions
// of its style — what the pattern object takes when a pattern known by its
// identifier is loaded. The statements that read it are in
// library/PatternRowQuery.h. [ui]

#include "library/model/MeterText.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ptx {

// The pattern data of one pattern is a small MIDI-like block; a row holding
// more than this is damaged, not a pattern.
inline constexpr std::size_t kMaxPatternDataBytes = 16u << 20;

struct PatternRow {
    std::int32_t patternId = 0;
    std::int32_t attribute = 0; // PAttrib
    std::int32_t styleId = 0;
    std::int32_t number = 0;
    std::int32_t volumeId = 0;
    std::string name; // PName
    std::vector<std::uint8_t> data;
    std::string styleName;
    std::string meter;
    std::string feel;
    std::string texture;
    std::int32_t tempo = 0;
    std::string volume;
    std::string collection;

    // The meter to decode the data with; nothing when the style names none.
    std::optional<MeterFraction> meterFraction() const { return parseMeterText(meter); }
    bool operator==(const PatternRow&) const = default;
};

} // namespace ptx
