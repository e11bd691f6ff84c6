// The library's exported entry points. Compiled into Plektora.so only, so
// that the tests link the entry logic (pluginMain) without these symbols.

#include "knobs/PresetRegistryStore.h"
#include "library/LibraryPaths.h"
#include "library/RhythmLibrary.h"
#include "platform/Profile.h"
#include "platform/Prompter.h"
#include "plugin/HostCheck.h"
#include "plugin/PluginEntry.h"
#include "plugin/PtxPlugin.h"
#include "plugin/hostlink/HostLink.h"
#include "plugin/jack/JackHostServices.h"
#include "plugin/outputs/InstrumentScanner.h"
#include "realtime/RtTimer.h"

#ifdef PTX_WITH_QT_EDITOR
#include "editor/qt/EmbeddedEditor.h"
#endif

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

namespace ptx {

namespace {

Profile readProfile()
{
    try {
        return Profile::load(Profile::defaultPath());
    } catch (const std::exception& error) {
        std::fprintf(stderr, "Plektora: the profile could not be read (%s); defaults apply\n", error.what());
        return Profile{};
    }
}

// Messages go to the editor opened last while one is open, else to the
// host's stderr. Questions are answered No: a question that must wait for
// the user is asked by the editor itself, with a continuation.
class ProcessPrompter final : public Prompter {
public:
    void message(std::string_view text) override
    {
#ifdef PTX_WITH_QT_EDITOR
        if (editor::Dialogs* dialogs = editor::activeEditorDialogs()) {
            dialogs->message(std::string(text));
            return;
        }
#endif
        stderr_.message(text);
    }
    void warning(std::string_view text) override
    {
#ifdef PTX_WITH_QT_EDITOR
        if (editor::Dialogs* dialogs = editor::activeEditorDialogs()) {
            dialogs->warning(std::string(text), false, [](bool) {});
            return;
        }
#endif
        stderr_.warning(text);
    }
    bool ask(std::string_view text) override { return stderr_.ask(text); }

private:
    StderrPrompter stderr_;
};

Prompter& processPrompter()
{
    static ProcessPrompter prompter;
    return prompter;
}

// The rhythm library of the process, opened by the first instance. Without
// it the instances still play inline patterns; the reason is told once.
RhythmLibrary* processLibrary(Prompter& prompter)
{
    static RhythmLibrary library;
    static std::once_flag tried;
    std::call_once(tried, [&] {
        try {
            LibraryPathOptions options;
            options.anchor = ownLibraryPath();
            library.OpenLibrary(resolveLibraryPaths(options));
        } catch (const std::exception& error) {
            prompter.message(std::string("The rhythm library could not be opened: ") + error.what());
        }
    });
    return library.isOpen() ? &library : nullptr;
}

// Installed instruments: scanned once per process.
const InstrumentList& processInstruments()
{
    static const InstrumentList list = scanInstruments(instrumentFolders(), ownLibraryPath());
    return list;
}

// The knob files: the factory folder beside the library (or none found:
// the user's own files only), the user data folder.
KnobFolders knobFolders()
{
    KnobFolders folders;
    folders.userDir = userDataDir(processEnvironment);
    try {
        LibraryPathOptions options;
        options.anchor = ownLibraryPath();
        folders.factoryDir = findFactoryDir(options);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "Plektora: %s; factory knob defaults are not read\n", error.what());
        folders.factoryDir = folders.userDir;
    }
    return folders;
}

PluginSetup processSetup(const Profile& profile, Prompter& prompter, RhythmLibrary*& library)
{
    library = processLibrary(prompter);
    PluginSetup setup;
    setup.link = HostLink::acquire(&detectHostServices);
    setup.timer = &RtTimer::shared();
    setup.instruments = &processInstruments();
    setup.presets = &PresetRegistryStore::process();
    setup.stripStep = profile.tunable(kStripHoleStep);
    setup.startSong = profile.getString(Profile::kUndocumented, "StartSong", "");
    // Hosts may exit without closing their instances. The timer thread
    // would then go on dispatching them while the process-wide objects they
    // read (Knob catalogue, host link, preset registry — all set up by now)
    // are destroyed: registered after them, this handler runs before their
    // destructors and stops it.
    static const bool timerStopsAtExit = std::atexit([] { RtTimer::shared().shutDown(); }) == 0;
    (void)timerStopsAtExit;
    try {
        setup.knobFolders = knobFolders();
        setup.dataDir = setup.knobFolders->factoryDir;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "Plektora: %s; knob files are not read or written\n", error.what());
    }
#ifdef PTX_WITH_QT_EDITOR
    setup.editorFactory = &editor::makeEmbeddedEditor;
#endif
    // The editor's size as the user last left it ("Layout"); clamped, so a
    // damaged value gives a usable window.
    setup.editorWidth = std::clamp(profile.getInt("Layout", "FrameX", 682), 0, 16384);
    setup.editorHeight = std::clamp(profile.getInt("Layout", "FrameY", 400), 0, 16384);
    return setup;
}

// The refusal's detail for the user who wonders why nothing loads: on
// stderr, and appended to the log in the user data folder.
void reportRefusedHost(const std::string& path)
{
    const std::string text = refusedHostText(path, Profile::defaultPath().string());
    std::fprintf(stderr, "%s\n", text.c_str());
    try {
        const std::filesystem::path folder = userDataDir(processEnvironment);
        std::filesystem::create_directories(folder);
        if (std::FILE* log = std::fopen((folder / "Plektora.log").c_str(), "a")) {
            std::fprintf(log, "%s\n", text.c_str());
            std::fclose(log);
        }
    } catch (const std::exception&) {
        // No log folder: stderr has said it.
    }
}

vst2::AEffect* exportedMain(vst2::HostCallback host) noexcept
{
    try {
        const std::string path = hostExecutablePath();
        const Profile profile = readProfile();
        const std::vector<std::string> names = acceptedHostNames(profile);
        // Nothing of the process is set up for a host that is refused.
        if (host == nullptr || !hostAccepted(path, names)) {
            vst2::AEffect* refused = pluginMain(host, {path, names, processPrompter(), nullptr});
            if (host != nullptr)
                reportRefusedHost(path);
            return refused;
        }
        RhythmLibrary* library = nullptr;
        PluginSetup setup = processSetup(profile, processPrompter(), library);
        return pluginMain(host, {path, names, processPrompter(), library, std::move(setup)});
    } catch (const std::exception& error) {
        std::fprintf(stderr, "Plektora: the instance could not be created: %s\n", error.what());
    } catch (...) {
        std::fprintf(stderr, "Plektora: the instance could not be created\n");
    }
    PtxPlugin::setCurrent(nullptr);
    return nullptr;
}

} // namespace

} // namespace ptx

// The only two symbols the library exports. `main` is the entry name of the
// original interface; Linux hosts look for `VSTPluginMain` first. A C++
// function cannot be called main unless it returns int, hence the asm label.
extern "C" __attribute__((visibility("default"))) ptx::vst2::AEffect* VSTPluginMain(ptx::vst2::HostCallback host)
{
    return ptx::exportedMain(host);
}

extern "C" __attribute__((visibility("default"))) ptx::vst2::AEffect* ptxLegacyMain(ptx::vst2::HostCallback host)
    __asm__("main");

extern "C" ptx::vst2::AEffect* ptxLegacyMain(ptx::vst2::HostCallback host)
{
    return ptx::exportedMain(host);
}
