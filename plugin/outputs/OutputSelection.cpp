#include "plugin/outputs/OutputSelection.h"

namespace ptx {

OutputChoice resolvePort(const OutputChoice& choice, const std::vector<HostPort>& ports)
{
    if (ports.empty() || portHandleOf(choice.name, ports) != 0)
        return choice;
    if (choice.item >= 0 && static_cast<std::size_t>(choice.item) < ports.size())
        return {ports[static_cast<std::size_t>(choice.item)].name, choice.item};
    return {ports.front().name, 0};
}

std::intptr_t portHandleOf(std::string_view name, const std::vector<HostPort>& ports)
{
    for (const HostPort& port : ports)
        if (port.name == name)
            return port.handle;
    return 0;
}

HostMidiOffer hostMidiOfferFor(std::intptr_t canDoAnswer) noexcept
{
    return canDoAnswer > 0 ? HostMidiOffer::First : canDoAnswer == 0 ? HostMidiOffer::AfterPorts : HostMidiOffer::None;
}

namespace {

const OutputChoice kHostMidiChoice{kHostMidiOutputName, kHostMidiItem};

// What a choice this host cannot honour becomes: the host MIDI output when
// the host says it takes VST MIDI (a song made in a host with ports still
// sounds in a DAW); otherwise the port the stored position points at.
OutputChoice fallback(const OutputChoice& choice, const std::vector<HostPort>& ports, HostMidiOffer hostMidi)
{
    if (hostMidi == HostMidiOffer::First)
        return kHostMidiChoice;
    return resolvePort(choice.isHostMidi() ? OutputChoice{"", 0} : choice, ports);
}

} // namespace

ConfiguredOutput planConfiguredOutput(const OutputChoice& stored, const InstrumentList& instruments,
                                      const std::vector<HostPort>& ports, HostMidiOffer hostMidi)
{
    if (stored.isHostMidi())
        return {hostMidi != HostMidiOffer::None ? kHostMidiChoice : fallback(stored, ports, hostMidi), std::nullopt};
    if (stored.isInstrument()) {
        if (instruments.find(stored.name) != nullptr)
            return {stored, std::nullopt};
        return {fallback(OutputChoice{"", 0}, ports, hostMidi), cantOpenInstrumentMessage(stored.name)};
    }
    // A port: the one of that name; a fresh instance (no name) takes the
    // first port, or the host MIDI output when there is none.
    if (portHandleOf(stored.name, ports) != 0)
        return {stored, std::nullopt};
    if (stored.name.empty() && !ports.empty())
        return {resolvePort(stored, ports), std::nullopt};
    return {fallback(stored, ports, hostMidi), std::nullopt};
}

std::string instrumentNotFoundMessage(std::string_view name)
{
    return "Sorry, the plugin VST Instrument '" + std::string(name) + "'\ncannot be found as output for Plektora";
}

std::string cantOpenInstrumentMessage(std::string_view name)
{
    return "Can't open '" + std::string(name) + "' VST Instrument";
}

} // namespace ptx
