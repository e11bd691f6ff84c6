#pragma once
// KnobGroup: a named subset of Knobs in a fixed order, used by the preset
// libraries (a preset holds one value per group member) and by the panels.
// Three groups are built once per process over the process catalogue:
// 'CHRT' (chord audition and chart), 'KBRD' (MIDI keyboard) and 'FKBD' (the
// full keyboard layout, hidden zones included).

#include <cstdint>
#include <span>
#include <vector>

namespace ptx {

class KnobCatalog;

class KnobGroup {
public:
    // [ui] A group over a catalogue; every index must be one of the
    // catalogue's and appear once (std::invalid_argument otherwise).
    KnobGroup(std::uint32_t code, const KnobCatalog& catalog, std::span<const int> indexes);

    // [any] The groups of the process catalogue, built on first use (thread-safe).
    static std::span<const KnobGroup> builtIn();

    // [any] The built-in group with this code, or null.
    static const KnobGroup* find(std::uint32_t code);

    // [any]
    std::uint32_t code() const noexcept { return code_; }
    const KnobCatalog& catalog() const noexcept { return *catalog_; }
    std::span<const int> indexes() const noexcept { return indexes_; }
    int count() const noexcept { return int(indexes_.size()); }

    // [any] Position of a knob index in the group; -1 when it is no member.
    int position(int index) const noexcept;

private:
    std::uint32_t code_;
    const KnobCatalog* catalog_;
    std::vector<int> indexes_;
    std::vector<int> positions_; // over the catalogue's index range, -1 outside the group
};

} // namespace ptx
