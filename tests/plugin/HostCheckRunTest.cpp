// The host check through a real process: a tiny host copied under different
// names loads Plektora.so; the profile decides which names are accepted.

#include "tests/plugin/TestHost.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace ptx::test {
namespace {

namespace fs = std::filesystem;

struct HostRun {
    const char* hostName;
    const char* profileNames; // null: no profile file, the default names apply
    bool accepted;
};

CommandResult runHostAs(const fs::path& folder, const HostRun& run, const std::string& extra = {})
{
    fs::remove_all(folder);
    fs::create_directories(folder / "bin");
    const fs::path host = folder / "bin" / run.hostName;
    fs::copy_file(PTX_MINI_HOST_PATH, host);
    fs::path config = folder / "config";
    if (run.profileNames != nullptr) {
        fs::create_directories(config / "Velmorin" / "Plektora");
        std::ofstream(config / "Velmorin" / "Plektora" / "profile.ini")
            << "[Undocumented]\nHostNames=" << run.profileNames << "\n";
    }
    // The instance keeps its state in the data folder: a private one.
    return runCommand("XDG_CONFIG_HOME=" + shellQuote(config.string()) + " XDG_DATA_HOME=" +
                      shellQuote((folder / "data").string()) + " " + shellQuote(host.string()) + " " +
                      shellQuote(PTX_PLUGIN_PATH) + extra);
}

TEST(HostCheckRun, AcceptsOnlyHostsWhosePathEndsInAnAcceptedName)
{
    const HostRun runs[] = {
        {"MyCubase.exe", nullptr, true},        // only the end of the path counts
        {"CUBASE.EXE", nullptr, true},          // without regard to case
        {"cubase32.exe", nullptr, false},
        {"plektora-host", nullptr, true},
        {"my-daw", " my-daw ;other", true},     // the user's own host
        {"MyCubase.exe", "my-daw", false},      // the profile replaces the default list
        {"cubase.exe", ";;", true},             // a list naming nothing falls back to the default
    };
    for (const HostRun& run : runs) {
        const CommandResult result = runHostAs(fs::path(PTX_TEST_TMP) / "hostcheck", run);
        const std::string what = std::string(run.hostName) + " with " + (run.profileNames ? run.profileNames : "defaults");
        if (run.accepted) {
            EXPECT_EQ(result.exitCode, 0) << what << ": " << result.output;
            EXPECT_EQ(result.output.find("Sorry"), std::string::npos) << what;
        } else {
            EXPECT_EQ(result.exitCode, 1) << what << ": " << result.output;
            EXPECT_NE(result.output.find("Sorry, Plektora requires Cubase to run properly!"), std::string::npos)
                << what << ": " << result.output;
        }
    }
}

// A host that quits with an instance still open: the plug-in's timer thread
// is running while the process ends, and must stop before the library's
// statics go.
TEST(HostCheckRun, AHostQuittingWithAnOpenInstanceExitsCleanly)
{
    for (int run = 0; run < 3; ++run) {
        const CommandResult result =
            runHostAs(fs::path(PTX_TEST_TMP) / "exit-open", {"plektora-host", nullptr, true}, " --exit-open");
        EXPECT_EQ(result.exitCode, 0) << "run " << run << ": " << result.output;
        EXPECT_NE(result.output.find("effect"), std::string::npos) << result.output;
    }
}

} // namespace
} // namespace ptx::test
