#pragma once
// A host as the tests need it: loads Plektora.so like a Linux VST host
// (dlopen, VSTPluginMain), answers the few host calls the plug-in makes and
// lets a test set the time information of the next audio block.

#include "plugin/vst2/AEffect.h"
#include "plugin/vst2/Opcodes.h"
#include "plugin/vst2/TimeInfo.h"

#include <cstdint>
#include <filesystem>
#include <string>

namespace ptx::test {

struct HostAnswers {
    std::intptr_t version = 2400;
    bool timeAvailable = true;
    vst2::VstTimeInfo time{};
    int wantMidiCalls = 0;
};

// The answers of the one test host of the process (tests run one at a time).
HostAnswers& hostAnswers();
std::intptr_t testHostCallback(vst2::AEffect* effect, std::int32_t opcode, std::int32_t index,
                               std::intptr_t value, void* ptr, float opt);

// Gives the running test private user folders (XDG_CONFIG_HOME and
// XDG_DATA_HOME below PTX_TEST_TMP/<prefix><test name>, emptied first) and
// writes a profile there accepting `hostNames`. Tests run in parallel
// processes; none shares a profile or a user library with another, and none
// writes the machine user's folders.
void useProfile(const std::string& prefix, const std::string& hostNames);

// The loaded plug-in library, closed on destruction.
class LoadedPlugin {
public:
    explicit LoadedPlugin(const char* path);
    ~LoadedPlugin();
    LoadedPlugin(const LoadedPlugin&) = delete;
    LoadedPlugin& operator=(const LoadedPlugin&) = delete;

    void* handle() const noexcept { return handle_; }
    vst2::PluginEntryProc entry(const char* name) const;
    std::string error() const { return error_; }

private:
    void* handle_ = nullptr;
    std::string error_;
};

// Runs a shell command line; exit code plus stdout and stderr together.
struct CommandResult {
    int exitCode = -1;
    std::string output;
};
CommandResult runCommand(const std::string& commandLine);
std::string shellQuote(const std::string& text);

} // namespace ptx::test
