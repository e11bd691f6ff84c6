/*
 * Creates one plug-in instance for a host. A missing host, or one reporting version 0, gets null.
 * A host that is not accepted gets the refusal message. Otherwise a PtxPlugin is built and
 * registered as current, and discarded when construction failed.
 */
#include "plugin/PluginEntry.h"

#include "platform/Prompter.h"
#include "plugin/HostCheck.h"
#include "plugin/PtxPlugin.h"
#include "plugin/vst2/Opcodes.h"


namespace ptx {

vst2::AEffect* pluginMain(vst2::HostCallback host, const EntryEnvironment& environment)
{
    if (host == nullptr || host(nullptr, vst2::audioMasterVersion, 0, 0, nullptr, 0) == 0)
        return nullptr;
    if (!hostAccepted(environment.executablePath, environment.acceptedHosts)) {
        environment.prompter.message(kWrongHostMessage);
        // Clearing the current instance leaves no instance registered after a refusal.
        PtxPlugin::setCurrent(nullptr);
        return nullptr;
    }
    auto* plugin = new PtxPlugin(host, environment.library, environment.prompter, environment.setup);
    PtxPlugin::setCurrent(plugin);
    if (plugin->failed()) {
        delete plugin;
        PtxPlugin::setCurrent(nullptr);
        return nullptr;
    }
    return plugin->effect();
}

} // namespace ptx
