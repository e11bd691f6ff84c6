#pragma once
// PresetStore: the named presets of one Knob group ('CHRT', 'KBRD', 'USER',
// 'MSTR'). A preset holds one value per group member; the presets are kept
// sorted by name byte-wise (a shorter name that is a prefix comes first: a,
// ab, b), which is also the order the panels list them in.
//
// The library is shared by every instance of the process (it lives in the
// preset registry, knobs/PresetRegistryStore.h) and is used on the UI thread
// only. savePreset and deletePreset count a change and then call the
// library's changed hook, through which the registry writes the presets file
// and tells every song engine that the group's presets changed.
//
// Library block (inside the presets file), little-endian:
//   int32 version (1), int32 k, k × (uint32 knob code, uint8 kind),
//   int32 p, p × (int32 name length, name bytes, k values as in a knob block).
// Members are named by code, so a block from another table version reads:
// codes the group lacks are dropped, members the block lacks keep their
// defaults. [ui]

#include "knobs/KnobBlock.h"
#include "knobs/KnobGroup.h"
#include "knobs/PresetRegistry.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ptx {

class ByteStream;

// One member's value in a preset: a number, or for text Knobs a text.
using PresetValue = StoredKnobValue;

struct Preset {
    std::string name;
    std::vector<PresetValue> values; // one per group member, in group order
};

inline constexpr std::int32_t kPresetBlockVersion = 1;
inline constexpr std::int32_t kMaxPresetsPerLibrary = 1 << 16;
inline constexpr std::int32_t kMaxPresetMembers = 1 << 12;
inline constexpr std::size_t kMaxPresetNameLength = 64 * 1024;

class PresetStore final : public PresetLibrary {
public:
    // [ui] changed(group code) runs after every save or delete; may be empty.
    explicit PresetStore(KnobGroup group, std::function<void(std::uint32_t)> changed = {});

    // [any]
    const KnobGroup& group() const noexcept { return group_; }
    std::uint32_t code() const noexcept { return group_.code(); }
    const std::vector<Preset>& presets() const noexcept { return presets_; }

    // [ui] The names in list order (what the preset combo box shows).
    std::vector<std::string> names() const;

    // [ui] The preset of this exact name, or null.
    const Preset* find(std::string_view name) const;

    // [ui] Stores the group's current values in `knobs` under `name`,
    // replacing a preset of that name; counts and calls the changed hook.
    void savePreset(std::string_view name, const KnobSet& knobs);

    // [ui] Removes the preset if it exists, then counts and calls the
    // changed hook; false (and nothing counted) for an unknown name.
    bool deletePreset(std::string_view name);

    // [ui] Sets every member in `knobs` to the preset's value (each set
    // notifies); an unknown name changes nothing.
    void applyPreset(KnobSet& knobs, std::string_view name) override;

    // [ui] True when the preset exists and every member in `knobs` holds its value.
    bool equalsPreset(std::string_view name, const KnobSet& knobs) const;

    // [ui] Resets every member in `knobs` to its default.
    void resetGroupToDefaults(KnobSet& knobs) override;

    // [any] Changes by save and delete so far.
    std::int32_t changeCount() const noexcept { return changeCount_; }

    // [ui] The library block. Reading adds the block's presets (a name
    // already present is replaced; of two with one name the later wins) and
    // throws StreamError on a short or damaged block, leaving the library as
    // it was. Reading does not count as a change. parseBlock reads without
    // adding; addPresets adds what it read, in O(n log n).
    void writeBlock(ByteStream& out) const;
    void readBlock(ByteStream& in);
    std::vector<Preset> parseBlock(ByteStream& in) const;
    void addPresets(std::vector<Preset> presets);

    // [ui] Reads a library block of any group and drops it (an unknown group
    // in the presets file). Throws StreamError like readBlock.
    static void skipBlock(ByteStream& in);

private:
    std::vector<Preset>::iterator lowerBound(std::string_view name);
    void insert(Preset preset);
    PresetValue defaultValue(int index) const;
    // A member as a block lists it: its kind there and its position in this
    // group (-1 when the group has no such Knob or keeps another kind).
    struct BlockMember {
        int position;
        KnobKind kind;
    };
    std::vector<BlockMember> readMembers(ByteStream& in) const;
    Preset readPreset(ByteStream& in, const std::vector<BlockMember>& members) const;
    void changed();

    KnobGroup group_;
    std::function<void(std::uint32_t)> changed_;
    std::vector<Preset> presets_;
    std::int32_t changeCount_ = 0;
};

// [any] The questions the panels ask before replacing or deleting a preset;
// the name is cut to 254 bytes as the prompt shows it.
std::string replacePresetQuestion(std::string_view name);
std::string deletePresetQuestion(std::string_view name);

} // namespace ptx
