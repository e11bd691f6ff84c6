/*
 * Builds the output combo box's entries from the host's ports and the installed instruments, finds
 * the entry for a stored output name, and maps a picked separator to a real entry. The indices the
 * two lookups return are positions in the list buildOutputList produced, so its order matters.
 */
#include "plugin/outputs/OutputList.h"

namespace ptx {

std::vector<OutputEntry> buildOutputList(const std::vector<HostPort>& ports, const InstrumentList& instruments,
                                         HostMidiOffer hostMidi)
{
    std::vector<OutputEntry> list;
    if (hostMidi == HostMidiOffer::First)
        list.push_back({kHostMidiOutputName, kHostMidiItem});
    for (std::size_t i = 0; i < ports.size(); ++i)
        list.push_back({ports[i].name, static_cast<std::int32_t>(i)});
    if (hostMidi == HostMidiOffer::AfterPorts)
        list.push_back({kHostMidiOutputName, kHostMidiItem});
    if (!instruments.empty())
        list.push_back({kOutputSeparatorText, kOutputSeparatorItem});
    for (const InstalledInstrument& instrument : instruments.entries())
        list.push_back({instrument.name, kInstrumentItem});
    return list;
}

std::optional<std::size_t> findOutputEntry(const std::vector<OutputEntry>& list, std::string_view name)
{
    // A prefix match, so an empty name matches entry 0.
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i].text.starts_with(name))
            return i;
    return std::nullopt;
}

std::size_t chosenOutputEntry(const std::vector<OutputEntry>& list, std::size_t index)
{
    if (index < list.size() && list[index].item == kOutputSeparatorItem)
        return index + 1 < list.size() ? index + 1 : 0;
    return index;
}

} // namespace ptx
