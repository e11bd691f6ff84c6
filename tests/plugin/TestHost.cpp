/*
 * Implements the test host: one process-wide HostAnswers that testHostCallback reads and updates,
 * a profile writer, a dlopen wrapper for the plug-in library, and a shell runner for external
 * tools. The callback answers the version and the time from the shared answers, counts MIDI
 * requests and answers 0 to every other opcode.
 */
#include "tests/plugin/TestHost.h"

#include "tests/support/PrivateUserFolders.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <fstream>
#include <sys/wait.h>

namespace ptx::test {

HostAnswers& hostAnswers()
{
    // Function-local static: built on first use and shared by every caller.
    static HostAnswers answers;
    return answers;
}

std::intptr_t testHostCallback(vst2::AEffect*, std::int32_t opcode, std::int32_t, std::intptr_t value, void*,
                               float)
{
    HostAnswers& answers = hostAnswers();
    switch (opcode) {
    case vst2::audioMasterVersion:
        return answers.version;
    case vst2::audioMasterGetTime:
        // The address of answers.time is passed back as the integer result, or 0 when a test marks
        // the time unavailable.
        return answers.timeAvailable ? reinterpret_cast<std::intptr_t>(&answers.time) : 0;
    case vst2::audioMasterWantMidi:
        answers.wantMidiCalls += value == 1 ? 1 : 0;
        return 1;
    default:
        return 0;
    }
}

void useProfile(const std::string& prefix, const std::string& hostNames)
{
    const std::filesystem::path folder = usePrivateUserFolders(prefix) / "config" / "Velmorin" / "Plektora";
    std::filesystem::create_directories(folder);
    // The accepted host names go under the Undocumented section as HostNames.
    std::ofstream(folder / "profile.ini") << "[Undocumented]\nHostNames=" << hostNames << "\n";
}

LoadedPlugin::LoadedPlugin(const char* path)
{
    // RTLD_NOW resolves every symbol at load, so an unresolved one fails here and lands in error_.
    handle_ = ::dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (handle_ == nullptr)
        error_ = ::dlerror();
}

LoadedPlugin::~LoadedPlugin()
{
    if (handle_ != nullptr)
        ::dlclose(handle_);
}

vst2::PluginEntryProc LoadedPlugin::entry(const char* name) const
{
    return handle_ != nullptr ? reinterpret_cast<vst2::PluginEntryProc>(::dlsym(handle_, name)) : nullptr;
}

std::string shellQuote(const std::string& text)
{
    std::string quoted = "'";
    for (char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

CommandResult runCommand(const std::string& commandLine)
{
    CommandResult result;
    // 2>&1 makes output hold stderr as well as stdout.
    FILE* pipe = ::popen((commandLine + " 2>&1").c_str(), "r");
    if (pipe == nullptr)
        return result;
    std::array<char, 4096> buffer{};
    std::size_t got = 0;
    while ((got = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
        result.output.append(buffer.data(), got);
    const int status = ::pclose(pipe);
    // exitCode stays -1 when popen fails or the command did not exit normally, for example when
    // killed by a signal.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

} // namespace ptx::test
