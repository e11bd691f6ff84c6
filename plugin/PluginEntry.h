#pragma once
// The plug-in's entry point as a testable function: the exported `main` and
// `VSTPluginMain` gather the environment (the host's executable, the accepted
// host names from the profile, the prompter) and call pluginMain.

#include "plugin/PluginSetup.h"
#include "plugin/vst2/AEffect.h"

#include <span>
#include <string>
#include <string_view>

namespace ptx {

class Prompter;
class RhythmLibrary;

struct EntryEnvironment {
    std::string_view executablePath;
    std::span<const std::string> acceptedHosts;
    Prompter& prompter;
    RhythmLibrary* library = nullptr;
    PluginSetup setup = {}; // what the instance is connected to
};

// [ui] Asks the host's version (0: null, silently), checks the host (refused:
// the message, null), builds the instance; null when construction failed.
vst2::AEffect* pluginMain(vst2::HostCallback host, const EntryEnvironment& environment);

} // namespace ptx
