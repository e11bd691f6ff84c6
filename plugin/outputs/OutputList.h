#pragma once
// OutputList: the entries of the output combo box — every host MIDI port
// (item data 0, 1, 2, ... in the host's order), then, when instruments are
// installed, the separator "---VST Instruments---" (item data 0x80000000)
// and every instrument (item data -1). The host MIDI output (item data -2)
// comes first when the host takes VST MIDI, after the ports when the host
// does not say.

#include "plugin/hostlink/HostServices.h"
#include "plugin/outputs/InstrumentScanner.h"
#include "plugin/outputs/OutputSelection.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ptx {

struct OutputEntry {
    std::string text;
    std::int32_t item;
    friend bool operator==(const OutputEntry&, const OutputEntry&) = default;
};

inline constexpr const char* kOutputSeparatorText = "---VST Instruments---";
inline constexpr std::int32_t kOutputSeparatorItem = INT32_MIN; // 0x80000000
inline constexpr std::int32_t kInstrumentItem = -1;

// [ui]
std::vector<OutputEntry> buildOutputList(const std::vector<HostPort>& ports, const InstrumentList& instruments,
                                         HostMidiOffer hostMidi = HostMidiOffer::None);

// [ui] The entry the combo box selects for an output name: the first whose
// text begins with the name.
std::optional<std::size_t> findOutputEntry(const std::vector<OutputEntry>& list, std::string_view name);

// [ui] The entry a choice really means: the separator stands for the entry
// after it (or the first entry when nothing follows).
std::size_t chosenOutputEntry(const std::vector<OutputEntry>& list, std::size_t index);

} // namespace ptx
