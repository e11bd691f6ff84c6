#pragma once
// OutputSelection: which output an instance uses — a host MIDI port
// (item >= 0, its position in the host's enumeration) or a hosted VST
// instrument (item -1, known by name) — and how a stored choice is mapped
// onto what this host and this machine actually offer.

#include "plugin/hostlink/HostServices.h"
#include "plugin/outputs/InstrumentScanner.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ptx {

struct OutputChoice {
    std::string name;
    std::int32_t item = 0;
    bool isInstrument() const noexcept { return item < 0; }
    friend bool operator==(const OutputChoice&, const OutputChoice&) = default;
};

// [ui] A port choice as this host offers it: the port of exactly that name;
// else the port at the stored position; else the first port with item 0.
// Without ports the choice stays as it is.
OutputChoice resolvePort(const OutputChoice& choice, const std::vector<HostPort>& ports);

// [ui] The handle of the port named exactly `name`; 0 when there is none.
std::intptr_t portHandleOf(std::string_view name, const std::vector<HostPort>& ports);

// What opening a stored choice comes to: the output to select and, when the
// stored instrument is not installed, the message to show first.
struct ConfiguredOutput {
    OutputChoice select;
    std::optional<std::string> message;
};

// [ui] At start-up and after a song's output block was read.
ConfiguredOutput planConfiguredOutput(const OutputChoice& stored, const InstrumentList& instruments,
                                      const std::vector<HostPort>& ports);

// [ui] The user messages of output selection.
std::string instrumentNotFoundMessage(std::string_view name);
std::string cantOpenInstrumentMessage(std::string_view name);

} // namespace ptx
