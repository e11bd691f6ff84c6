#pragma once
// The process-wide preset registry as the knob set sees it: when a preset-name
// Knob is set with preset application, the set looks up the library whose
// group code equals the Knob's code and either applies the named preset or,
// for no name, resets the group to its defaults. Only these two faces are
// declared here; the libraries themselves (their presets, files and
// commands) implement them.

#include <cstdint>
#include <string_view>

namespace ptx {

class KnobSet;

class PresetLibrary {
public:
    virtual ~PresetLibrary() = default;

    // [ui] Sets every Knob of the library's group in `knobs` to the value the
    // named preset holds (each set notifies); an unknown name changes nothing.
    virtual void applyPreset(KnobSet& knobs, std::string_view name) = 0;

    // [ui] Resets every Knob of the library's group in `knobs` to its default.
    virtual void resetGroupToDefaults(KnobSet& knobs) = 0;
};

class PresetRegistry {
public:
    virtual ~PresetRegistry() = default;

    // [ui] The library of the group with this code, or null.
    virtual PresetLibrary* libraryForGroup(std::uint32_t code) = 0;
};

} // namespace ptx
