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

ConfiguredOutput planConfiguredOutput(const OutputChoice& stored, const InstrumentList& instruments,
                                      const std::vector<HostPort>& ports)
{
    if (!stored.isInstrument())
        return {resolvePort(stored, ports), std::nullopt};
    if (instruments.find(stored.name) != nullptr)
        return {stored, std::nullopt};
    return {resolvePort(OutputChoice{"", 0}, ports), cantOpenInstrumentMessage(stored.name)};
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
