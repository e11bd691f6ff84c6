// Real Linux hosts classify Plektora.so: Ardour's and Qtractor's plug-in
// scanners load it in a process of their own, under their own executable
// names, with a fresh profile (no profile.ini): the default accepted hosts
// must let them in. Skipped when the scanners are not installed.

#include "tests/plugin/TestHost.h"

#include "tests/support/RequireTool.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace ptx::test {
namespace {

namespace fs = std::filesystem;

#if defined(__SANITIZE_ADDRESS__)
#define PTX_SANITIZED 1
#else
#define PTX_SANITIZED 0
#endif

constexpr const char* kArdourScanner = "/usr/lib/ardour7/ardour-vst-scanner";
constexpr const char* kQtractorScanner = "/usr/lib/x86_64-linux-gnu/qtractor/qtractor_plugin_scan";

// The environment every scanner run gets: the private profile, and, for a
// sanitizer build of the plug-in, the sanitizer runtime the scanner lacks.
std::string scannerEnvironment(const fs::path& home)
{
    std::string env = "HOME=" + shellQuote(home.string()) + " XDG_CONFIG_HOME=" +
                      shellQuote((home / "config").string()) + " XDG_CACHE_HOME=" +
                      shellQuote((home / "cache").string());
#if PTX_SANITIZED
    env += " LD_PRELOAD=\"$(${CXX:-g++} -print-file-name=libasan.so) $(${CXX:-g++} -print-file-name=libubsan.so)\""
           " ASAN_OPTIONS=detect_leaks=0";
#endif
    return env;
}

fs::path scannerHome(const char* name)
{
    const fs::path home = fs::path(PTX_TEST_TMP) / name;
    fs::remove_all(home);
    fs::create_directories(home);
    fs::create_directories(home / "cache");
    fs::create_directories(home / "config"); // no profile.ini in it
    return home;
}

TEST(RealHostScanners, ArdourSeesAnInstrument)
{
    PTX_REQUIRE_TOOL(fs::exists(kArdourScanner), "ardour is not installed");
    const fs::path home = scannerHome("ardour-scan");
    const CommandResult result = runCommand(scannerEnvironment(home) + " LD_LIBRARY_PATH=/usr/lib/ardour7 timeout -s KILL 30 " +
                                            kArdourScanner + " -f -v " + shellQuote(PTX_PLUGIN_PATH));
    // With the sanitizer runtime preloaded, Ardour's scanner deadlocks at exit
    // in a system library's finaliser (after writing its cache); only the
    // cache counts then.
    if (!PTX_SANITIZED) {
        EXPECT_EQ(result.exitCode, 0) << result.output;
    }
    // The scanner writes what it found to its cache as XML.
    std::string cache;
    for (const auto& entry : fs::recursive_directory_iterator(home))
        if (entry.is_regular_file() && entry.path().extension() == ".v2i") {
            std::ifstream in(entry.path());
            cache.assign(std::istreambuf_iterator<char>(in), {});
        }
    ASSERT_FALSE(cache.empty()) << result.output;
    EXPECT_NE(cache.find("Plektora"), std::string::npos) << cache;
    EXPECT_NE(cache.find("is_instrument=\"1\""), std::string::npos) << cache;
    EXPECT_NE(cache.find("n_midi_outputs=\"1\""), std::string::npos) << "the host MIDI output: " << cache;
}

TEST(RealHostScanners, QtractorSeesAnInstrument)
{
    PTX_REQUIRE_TOOL(fs::exists(kQtractorScanner), "qtractor is not installed");
    const fs::path home = scannerHome("qtractor-scan");
    const CommandResult result = runCommand("echo " + shellQuote("VST:" + std::string(PTX_PLUGIN_PATH)) + " | " +
                                            scannerEnvironment(home) + " QT_QPA_PLATFORM=offscreen timeout 60 " +
                                            kQtractorScanner);
    EXPECT_EQ(result.exitCode, 0) << result.output;
    // type|name|audio in:out|MIDI in:out|...: no audio inputs, two outputs and
    // a MIDI input make an instrument for Qtractor; the MIDI output is the
    // host MIDI output.
    EXPECT_NE(result.output.find("VST|Plektora|0:2|1:1|"), std::string::npos) << result.output;
    EXPECT_NE(result.output.find("|0x56507478"), std::string::npos) << "unique id VPtx: " << result.output;
}

} // namespace
} // namespace ptx::test
