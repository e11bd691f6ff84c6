#include "plugin/PluginOutputChooser.h"

#include "plugin/PluginOutput.h"
#include "plugin/PtxPlugin.h"

namespace ptx {

std::vector<OutputEntry> PluginOutputChooser::outputEntries()
{
    PluginOutput* output = plugin_.output();
    return output != nullptr ? output->entries() : std::vector<OutputEntry>{};
}

OutputChoice PluginOutputChooser::currentOutput() const
{
    const PluginOutput* output = plugin_.output();
    return output != nullptr ? output->choice() : OutputChoice{};
}

std::filesystem::path PluginOutputChooser::installedInstrument(std::string_view name) const
{
    const PluginOutput* output = plugin_.output();
    const InstalledInstrument* found = output != nullptr ? output->installedInstrument(name) : nullptr;
    return found != nullptr ? found->path : std::filesystem::path();
}

// The hosted instrument comes with its own work; until then an instrument
// choice is kept (and saved with the song) and the instance stays silent.
void PluginOutputChooser::selectOutput(const OutputChoice& choice, const std::filesystem::path& /*instrumentFile*/)
{
    plugin_.selectOutput(choice);
}

bool PluginOutputChooser::instrumentReady() const { return plugin_.instrumentReady(); }

} // namespace ptx
