#pragma once
// KnobInfo: one row of the knob table. Every setting of the generator, the
// keyboard zones, chord audition, the output and the editor is a Knob, read by
// its index (9..966) and stored in files under its four-character code. The
// rows are compiled in (knobs/KnobTable.inc) and indexed by the KnobCatalog;
// the values of one instance live in a KnobSet.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ptx {

// The table holds kinds 0..2; Text behaves like PresetName without the link
// to a preset library.
enum class KnobKind : std::int32_t { Number = 0, Choice = 1, PresetName = 2, Text = 3 };

// Storage classes: the files a Knob's value is written to (a bit set).
inline constexpr std::int32_t kStoreInstance = 0x01;
inline constexpr std::int32_t kStoreGlobalAndSong = 0x02;
inline constexpr std::int32_t kStoreGlobal = 0x04;
inline constexpr std::int32_t kStoreDefaultsOnly = 0x08;

// Panel flags: the low byte holds availability bits matched against a panel's
// mode; this bit says the value is a MIDI note number shown as a note name.
inline constexpr std::int32_t kPanelNoteName = 0x100;

// One entry of a choice combo box built by an item source.
struct KnobItem {
    std::int32_t value;
    std::string name;
};
using KnobItemSource = std::vector<KnobItem> (*)();

struct KnobInfo {
    KnobKind kind;
    std::uint32_t code;           // four characters, see knobs/FourCC.h; ordered as unsigned
    std::int32_t index;           // 9..966, unique; help text is string resource 10000 + index
    std::int32_t min;
    std::int32_t max;
    std::int32_t defaultValue;    // text kinds: 0, no text (default texts live in the catalogue)
    std::int32_t dependencyFlags; // low byte: requires bits; second byte: switch bits
    std::int32_t storage;         // kStore* bits; 0 = never stored
    std::int32_t panel;           // availability bits | kPanelNoteName
    // Choice Knobs: NUL-ended names, one per value from min up, the list ended
    // by an empty name (so a trailing value may have no name). Null otherwise.
    const char* choiceNames;
    KnobItemSource itemSource;    // null in every row of the table
};

// [any] The dependency flags of a row from its two bytes.
constexpr std::int32_t dependencyFlags(std::uint8_t requiredBits, std::uint8_t switchBits) noexcept
{
    return std::int32_t(requiredBits) | (std::int32_t(switchBits) << 8);
}

// [any] Bits of the switches that must be on for the Knob to be enabled.
// (Not called requires(): that is a keyword.)
constexpr std::uint8_t requiredBits(const KnobInfo& info) noexcept
{
    return std::uint8_t(info.dependencyFlags & 0xFF);
}

// [any] Bits this Knob switches (it is then a 0/1 Knob); 0x80 is the outer level.
constexpr std::uint8_t switchBits(const KnobInfo& info) noexcept
{
    return std::uint8_t((info.dependencyFlags >> 8) & 0xFF);
}

// [any] True for kinds whose value is a text (preset names and texts).
constexpr bool isTextKind(KnobKind kind) noexcept
{
    return kind == KnobKind::PresetName || kind == KnobKind::Text;
}

// [any] A number brought into the row's range.
constexpr std::int32_t clampToRange(const KnobInfo& info, std::int32_t value) noexcept
{
    return value > info.max ? info.max : (value < info.min ? info.min : value);
}

// [any] The choice names of a row in value order (empty for non-choice rows).
std::vector<std::string_view> choiceNames(const KnobInfo& info);

// [any] The name of one value of a choice row; empty when the value has none.
std::string_view choiceName(const KnobInfo& info, std::int32_t value) noexcept;

// [any] "number", "choice", "preset name" or "text".
std::string_view kindText(KnobKind kind) noexcept;

} // namespace ptx
