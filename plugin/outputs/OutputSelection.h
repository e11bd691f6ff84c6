#pragma once
// OutputSelection: which output an instance uses — a host MIDI port
// (item >= 0, its position in the host's enumeration), a hosted VST
// instrument (item -1, known by name) or the host MIDI output (item -2:
// MIDI handed to the host with the audio block, for the next plug-in of the
// track) — and how a stored choice is mapped onto what this host and this
// machine actually offer.

#include "plugin/hostlink/HostServices.h"
#include "plugin/outputs/InstrumentScanner.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ptx {

inline constexpr const char* kHostMidiOutputName = "Host MIDI output";
inline constexpr std::int32_t kHostMidiItem = -2;

// Whether and where the output list offers the host MIDI output: first when
// the host says it takes VST MIDI from plug-ins, after the ports when it
// does not say (many hosts answer no canDo at all), not when it says no.
enum class HostMidiOffer { None, First, AfterPorts };

// [any] The offer for the host's answer to audioMasterCanDo("receiveVstMidiEvent").
HostMidiOffer hostMidiOfferFor(std::intptr_t canDoAnswer) noexcept;

struct OutputChoice {
    std::string name;
    std::int32_t item = 0;
    bool isHostMidi() const noexcept { return item == kHostMidiItem; }
    bool isInstrument() const noexcept { return item < 0 && !isHostMidi(); }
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

// [ui] At start-up and after a song's output block was read. Where the host
// says it takes VST MIDI, the host MIDI output is the default when it has no
// port, and a port or instrument this host or machine lacks falls back to
// it. A stored host MIDI choice stays wherever the output is offered.
ConfiguredOutput planConfiguredOutput(const OutputChoice& stored, const InstrumentList& instruments,
                                      const std::vector<HostPort>& ports,
                                      HostMidiOffer hostMidi = HostMidiOffer::None);

// [ui] The user messages of output selection.
std::string instrumentNotFoundMessage(std::string_view name);
std::string cantOpenInstrumentMessage(std::string_view name);

} // namespace ptx
