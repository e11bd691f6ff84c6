// Plektora in Ardour as a user has it: the plug-in scanned by Ardour's
// scanner, then a headless session (ardour7-lua, Dummy backend, 48 kHz,
// 100 bpm) with two MIDI tracks, each Plektora followed by Ardour's
// bundled ACE Reasonable Synth, each instance with its own chart. The
// tracks' audio meters must show sound while the transport rolls and none
// before or after; saved, closed and loaded again, they sound again.
// Skipped where Ardour is not installed.

#include "tests/support/PrivateUserFolders.h"
#include "tests/plugin/TestHost.h"

#include "tests/support/RequireTool.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <string>

namespace ptx::test {
namespace {

namespace fs = std::filesystem;

constexpr const char* kArdourLua = "/usr/bin/ardour7-lua";
constexpr const char* kScanner = "/usr/lib/ardour7/ardour-vst-scanner";
constexpr const char* kSynth = "/usr/lib/lv2/reasonablesynth.lv2";
constexpr double kSilence = -40.0; // dBFS
// Four bars of 4/4 at 100 bpm.
constexpr double kRollSeconds = 4 * 4 * 60.0 / 100;

std::string readText(const fs::path& path)
{
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct Peaks {
    double before, rolling, after;
};

std::map<std::string, Peaks> peaksOf(const std::string& output)
{
    std::map<std::string, Peaks> peaks;
    const std::regex line(R"(PEAK (.+) before=(-?[0-9.]+) rolling=(-?[0-9.]+) after=(-?[0-9.]+))");
    for (std::sregex_iterator it(output.begin(), output.end(), line), end; it != end; ++it)
        peaks[(*it)[1]] = {std::stod((*it)[2]), std::stod((*it)[3]), std::stod((*it)[4])};
    return peaks;
}

class ArdourEndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
#if defined(__SANITIZE_ADDRESS__)
        GTEST_SKIP() << "Ardour does not run with the sanitizer runtime preloaded; .ci/run runs this test in the "
                        "release build";
#endif
        for (const char* needed : {kArdourLua, kScanner, kSynth})
            PTX_REQUIRE_TOOL(fs::exists(needed), needed << " is missing (Debian's ardour package)");
        dir = usePrivateUserFolders("ardour-");
        home = dir / "home";
        fs::create_directories(home);
        // Ardour keeps a scanned plug-in only while its cache is newer than
        // the file, by whole seconds: an old file time, as an installed plug-in has.
        fs::create_directories(dir / "vst");
        fs::copy_file(PTX_PLUGIN_PATH, dir / "vst" / "Plektora.so", fs::copy_options::overwrite_existing);
        fs::last_write_time(dir / "vst" / "Plektora.so", fs::file_time_type::clock::now() - std::chrono::hours(24));
        // Ardour's own settings: the plug-in cache is current (else a
        // headless session, which never scans, would not read it).
        fs::create_directories(fs::path(std::getenv("XDG_CONFIG_HOME")) / "ardour7");
        std::ofstream(fs::path(std::getenv("XDG_CONFIG_HOME")) / "ardour7" / "config")
            << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Ardour>\n  <Config>\n"
               "    <Option name=\"plugin-cache-version\" value=\"7002\"/>\n  </Config>\n</Ardour>\n";
    }

    std::string env() const
    {
        return "HOME=" + shellQuote(home.string()) + " XDG_CACHE_HOME=" + shellQuote((home / "cache").string()) +
               " LXVST_PATH=" + shellQuote((dir / "vst").string());
    }

    fs::path profilePath() const
    {
        return fs::path(std::getenv("XDG_CONFIG_HOME")) / "Velmorin" / "Plektora" / "profile.ini";
    }

    fs::path dir, home;
};

TEST_F(ArdourEndToEnd, TwoTracksSoundWhileRollingAndAgainAfterReload)
{
    // Ardour's scanner, with a fresh profile: an instrument with a MIDI output.
    const CommandResult scan = runCommand(env() + " LD_LIBRARY_PATH=/usr/lib/ardour7 timeout -s KILL 60 " + kScanner +
                                          " -f " + shellQuote((dir / "vst" / "Plektora.so").string()));
    std::string cache;
    for (const auto& entry : fs::recursive_directory_iterator(home / "cache"))
        if (entry.path().extension() == ".v2i")
            cache = readText(entry.path());
    ASSERT_FALSE(cache.empty()) << scan.output;
    EXPECT_NE(cache.find("is_instrument=\"1\""), std::string::npos) << cache;
    EXPECT_NE(cache.find("n_midi_outputs=\"1\""), std::string::npos) << cache;

    // Two charts as songs.
    const std::string songs[] = {(dir / "wagon-road.ptx").string(), (dir / "river-waltz.ptx").string()};
    for (const char* chart : {"wagon-road", "river-waltz"}) {
        const std::string in = std::string(PTX_SOURCE_DIR) + "/examples/" + chart + ".txt";
        const CommandResult convert = runCommand(shellQuote(PTX_CLI_PATH) + " convert " + shellQuote(in) + " -o " +
                                                 shellQuote((dir / (std::string(chart) + ".ptx")).string()));
        ASSERT_EQ(convert.exitCode, 0) << convert.output;
    }
    fs::create_directories(profilePath().parent_path());
    const std::string lua = std::string(PTX_SOURCE_DIR) + "/tests/daw/ardour_session.lua";
    const std::string session = (dir / "session").string();
    const std::string seconds = std::to_string(kRollSeconds);

    const CommandResult create = runCommand(env() + " timeout -s KILL 180 " + kArdourLua + " " + shellQuote(lua) +
                                            " create " + shellQuote(session) + " " +
                                            shellQuote(profilePath().string()) + " " + shellQuote(songs[0]) + " " +
                                            shellQuote(songs[1]) + " " + seconds);
    const CommandResult reload = runCommand(env() + " timeout -s KILL 180 " + kArdourLua + " " + shellQuote(lua) +
                                            " play " + shellQuote(session) + " " + seconds);
    for (const auto& [what, run] : {std::pair{"created", &create}, std::pair{"reloaded", &reload}}) {
        SCOPED_TRACE(what);
        const std::map<std::string, Peaks> peaks = peaksOf(run->output);
        ASSERT_EQ(peaks.size(), 2u) << run->output;
        for (const auto& [track, p] : peaks) {
            EXPECT_GT(p.rolling, kSilence) << track << ": no sound while rolling\n" << run->output;
            EXPECT_LT(p.before, kSilence) << track << ": sound before the roll";
            EXPECT_LT(p.after, kSilence) << track << ": sound after the stop";
            RecordProperty(std::string(what) + " " + track,
                           "before " + std::to_string(p.before) + " rolling " + std::to_string(p.rolling) +
                               " after " + std::to_string(p.after) + " dBFS");
            std::printf("%s %s: before %.1f, rolling %.1f, after %.1f dBFS\n", what, track.c_str(), p.before,
                        p.rolling, p.after);
        }
    }
    // The charts came back from the session's chunks, not from the profile.
    EXPECT_EQ(readText(profilePath()).find("StartSong"), std::string::npos);
}

} // namespace
} // namespace ptx::test
