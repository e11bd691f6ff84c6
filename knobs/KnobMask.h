#pragma once
// Storage masks: which Knobs a knob block holds. A Knob takes part when its
// storage classes meet the mask; a preset-name Knob only when the mask also
// carries the preset-name bit, so the files that stand for a whole instance
// (song, last state, user defaults) remember the chosen presets and the
// others do not.

#include "knobs/KnobInfo.h"

#include <cstdint>

namespace ptx {

namespace KnobMask {
constexpr std::uint32_t PresetNames = 0x100;
constexpr std::uint32_t Song = 0x103;            // song state and the plug-in chunk
constexpr std::uint32_t LastState = 0x101;       // "LastKnobs.vnk"
constexpr std::uint32_t Globals = 0x006;         // "Globals.vnk"
constexpr std::uint32_t UserDefaults = 0x10F;    // "UserDefaults.vnk"
constexpr std::uint32_t FactoryDefaults = 0x00F; // "Defaults.vnk"
} // namespace KnobMask

// [any] True when the Knob of this row is written and read under `mask`.
constexpr bool takesPart(const KnobInfo& info, std::uint32_t mask) noexcept
{
    if ((std::uint32_t(info.storage) & mask) == 0)
        return false;
    return info.kind != KnobKind::PresetName || (mask & KnobMask::PresetNames) != 0;
}

} // namespace ptx
