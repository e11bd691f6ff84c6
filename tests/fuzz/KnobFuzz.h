#pragma once
// What the knob targets share: the storage masks of the files and the song,
// a preset registry holding one preset per library (so preset-name entries
// find something to select), and the knob block a knob set writes.

#include "knobs/KnobBlock.h"
#include "knobs/KnobMask.h"
#include "knobs/KnobSet.h"
#include "knobs/PresetRegistryStore.h"
#include "platform/ByteStreams.h"

#include <array>

namespace ptx::fuzz {

inline constexpr std::array<std::uint32_t, 5> kStorageMasks{
    KnobMask::Song, KnobMask::LastState, KnobMask::Globals, KnobMask::UserDefaults, KnobMask::FactoryDefaults};

// The name of the one preset in each library of presetRegistry().
inline constexpr const char* kFuzzPresetName = "Fuzz";

inline PresetRegistryStore& presetRegistry()
{
    static PresetRegistryStore* registry = [] {
        auto* made = new PresetRegistryStore;
        KnobSet knobs;
        for (PresetStore& library : made->libraries())
            library.savePreset(kFuzzPresetName, knobs);
        return made;
    }();
    return *registry;
}

inline std::vector<std::uint8_t> knobBlock(const KnobSet& knobs, std::uint32_t mask)
{
    ByteArrayStream out;
    writeKnobBlock(out, knobs, mask);
    return out.takeBytes();
}

} // namespace ptx::fuzz
