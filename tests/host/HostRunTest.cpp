// Whole runs of the built plektora-host with the built Plektora.so: the
// acceptance (a chart played for 16 bars is recorded note for note as the
// offline render has it), the audio file and the host check under copied
// executable names. The JACK runs are in HostJackTest.cpp.

#include "tests/host/MidiNotes.h"
#include "tests/support/PrivateUserFolders.h"
#include "tests/support/RunProgram.h"

#include "tests/support/RequireTool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>


namespace ptx::test {
namespace {

namespace fs = std::filesystem;

const std::string kHost = PTX_HOST_PATH;
const std::string kPlugin = PTX_PLUGIN_PATH;
const std::string kChart = std::string(PTX_SOURCE_DIR) + "/examples/wagon-road.txt";

// Every run gets fresh user folders: the default accepted host names, no
// user library or last state from earlier runs.
class HostFolders : public ::testing::Test {
protected:
    void SetUp() override { dir = usePrivateUserFolders("host-"); }

    ProgramResult host(std::vector<std::string> args, const std::string& program = kHost, int timeout = 100)
    {
        args.insert(args.begin(), {"--plugin", plugin});
        return runProgram(program, args, timeout);
    }

    std::string file(const char* name) const { return (dir / name).string(); }

    fs::path dir;
    std::string plugin = PTX_FAKE_PLUGIN_PATH;
};

// Runs with the real plug-in.
class HostRun : public HostFolders {
protected:
    void SetUp() override
    {
        PTX_REQUIRE_TOOL(!kPlugin.empty() && fs::exists(kPlugin), "Plektora.so is not built");
        HostFolders::SetUp();
        plugin = kPlugin;
    }
};

std::string describe(const HeardNote& n)
{
    std::ostringstream s;
    s << "ch " << n.channel << " pitch " << n.pitch << " vel " << n.velocity << " at " << n.ms << " ms";
    return s.str();
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
// Sanitizer builds run the real-time threads two to three times slower, and
// a period stalled beyond the recording port's delay makes a note late
// there; they must keep the median and nine notes in ten within 3 ms, and
// every note within kWorstLateness (a lost period or a drifting clock shows
// far beyond it). Release builds must keep every note within 3 ms.
constexpr double kWorstLateness = kSanitized ? 30.0 : 3.0;
constexpr std::size_t kOnTimeTenths = kSanitized ? 9 : 10;

TEST_F(HostRun, RecordsTheNotesOfTheOfflineRender)
{
    // 120 bpm: the plug-in's export (render --plain) counts a strum's
    // milliseconds at 120 bpm (its file has no tempo), so only at that tempo
    // do its ticks read as the milliseconds a real-time strum takes.
    constexpr int kBpm = 120;
    constexpr int kBars = 16;
    const std::string rendered = file("render.mid"), recorded = file("recorded.mid");
    const ProgramResult render = runProgram(PTX_CLI_PATH, {"render", kChart, "--plain", "-o", rendered}, 60);
    ASSERT_EQ(render.exitCode, 0) << render.err;
    const ProgramResult run =
        host({"--chart", kChart, "--tempo", std::to_string(kBpm), "--bars", std::to_string(kBars), "--record", recorded});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err.find("could not be sent"), std::string::npos) << run.err;

    // Notes of the 16 bars, leaving out the last quarter, where a stroke may
    // straddle the stop.
    const double limit = kBars * 4 * 60000.0 / kBpm - 60000.0 / kBpm;
    std::vector<HeardNote> expected = noteOns(rendered, kBpm);
    std::erase_if(expected, [&](const HeardNote& n) { return n.ms >= limit; });
    const std::vector<HeardNote> heard = noteOns(recorded, kBpm);
    ASSERT_GT(expected.size(), 50u) << "the render holds too few notes to compare";
    ASSERT_GE(heard.size(), expected.size()) << "notes are missing from the recording";

    // The plug-in's timer comes every 2 ms and sends each string stamped
    // with the moment it came due (MOTM); the recording port plays it then,
    // as a port with a fixed delay would. The render's ticks are 2.08 ms
    // apart, placed on the nearest one.
    std::vector<double> lateness;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const HeardNote& e = expected[i];
        const HeardNote& h = heard[i];
        ASSERT_TRUE(e.pitch == h.pitch && e.channel == h.channel && e.velocity == h.velocity)
            << "note " << i << ": rendered " << describe(e) << ", recorded " << describe(h);
        lateness.push_back(h.ms - e.ms);
    }
    std::vector<double> sorted = lateness;
    std::sort(sorted.begin(), sorted.end());
    const double latency = sorted[sorted.size() / 2];
    const double worst = std::max(std::abs(sorted.front()), std::abs(sorted.back()));
    const auto onTime = std::count_if(lateness.begin(), lateness.end(), [](double d) { return std::abs(d) <= 3.0; });
    EXPECT_LE(std::abs(latency), 3.0) << "median lateness";
    EXPECT_GE(static_cast<std::size_t>(onTime) * 10, expected.size() * kOnTimeTenths)
        << onTime << " of " << expected.size() << " onsets within 3 ms; the worst " << worst << " ms off";
    EXPECT_LE(worst, kWorstLateness);
    RecordProperty("output_latency_ms", std::to_string(latency));
    if (heard.size() > expected.size()) {
        EXPECT_GE(heard[expected.size()].ms, limit - 3.0) << "an extra note inside the compared bars";
    }
    RecordProperty("worst_onset_difference_ms", std::to_string(worst));
}

std::uint32_t le32(const std::string& b, std::size_t at)
{
    return static_cast<std::uint8_t>(b[at]) | static_cast<std::uint8_t>(b[at + 1]) << 8 |
           static_cast<std::uint8_t>(b[at + 2]) << 16 | static_cast<std::uint32_t>(static_cast<std::uint8_t>(b[at + 3])) << 24;
}

struct WavFile {
    std::uint32_t rate = 0;
    std::uint32_t frames = 0;
    std::vector<std::int16_t> samples;
};

WavFile readWav(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    const std::string b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    WavFile wav;
    EXPECT_GE(b.size(), 44u);
    if (b.size() < 44)
        return wav;
    EXPECT_EQ(b.substr(0, 4), "RIFF");
    EXPECT_EQ(b.substr(8, 8), "WAVEfmt ");
    EXPECT_EQ(b.substr(36, 4), "data");
    wav.rate = le32(b, 24);
    wav.frames = le32(b, 40) / 4;
    EXPECT_EQ(b.size(), 44u + wav.frames * 4u);
    for (std::size_t at = 44; at + 1 < b.size(); at += 2)
        wav.samples.push_back(static_cast<std::int16_t>(static_cast<std::uint8_t>(b[at]) | static_cast<std::uint8_t>(b[at + 1]) << 8));
    return wav;
}

// 2 bars of 4/4 at 240 bpm = 2 s, plus a 500 ms tail: 2.5 s of 256-frame
// blocks at 48 kHz = 469 blocks (the last one partly past the end).
const std::vector<std::string> kShortAudioRun = {"--chart", kChart, "--tempo", "240", "--bars", "2", "--tail", "500",
                                                 "--rate", "48000", "--block", "256"};
constexpr std::uint32_t kShortAudioFrames = 469u * 256u;

TEST_F(HostFolders, AudioBlocksCarryASteadySamplePosition)
{
    std::vector<std::string> args = kShortAudioRun;
    args.insert(args.end(), {"--audio", file("out.wav")});
    const ProgramResult run = host(args);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const WavFile wav = readWav(file("out.wav"));
    EXPECT_EQ(wav.rate, 48000u);
    EXPECT_EQ(wav.frames, kShortAudioFrames);
    // The stand-in writes 0.25 while each playing block starts exactly one
    // block after the previous one, -0.25 after a jump.
    const auto jumped = std::count(wav.samples.begin(), wav.samples.end(), std::int16_t{-8192});
    EXPECT_EQ(jumped, 0);
    EXPECT_EQ(std::count(wav.samples.begin(), wav.samples.end(), std::int16_t{8192}),
              static_cast<std::ptrdiff_t>(wav.samples.size()));
}

TEST_F(HostFolders, PlaysWhatThePlugInSendsAtTheSongPosition)
{
    // The stand-in sends a note at every quarter the song position passes.
    const ProgramResult run = host({"--chart", kChart, "--tempo", "240", "--bars", "2", "--record", file("quarters.mid")});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::vector<HeardNote> notes = noteOns(file("quarters.mid"), 240);
    ASSERT_GE(notes.size(), 8u);
    // It sends through MOSM, played on arrival: most quarters within 3 ms; a
    // period the machine was too busy for may make one late, by less than
    // the period of a lost pass (far more under sanitizers).
    constexpr double kWorstArrival = kSanitized ? 30.0 : 10.0;
    int onTime = 0;
    for (std::size_t q = 0; q < 8; ++q) {
        EXPECT_NEAR(notes[q].ms, q * 250.0, kWorstArrival) << "quarter " << q;
        onTime += std::abs(notes[q].ms - q * 250.0) <= 3.0 ? 1 : 0;
    }
    EXPECT_GE(onTime, 6);
}

TEST_F(HostRun, AudioRunsBlocksForTheWholeRunIntoAWavFile)
{
    std::vector<std::string> args = kShortAudioRun;
    args.insert(args.end(), {"--audio", file("out.wav")});
    const ProgramResult run = host(args);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const WavFile wav = readWav(file("out.wav"));
    EXPECT_EQ(wav.rate, 48000u);
    EXPECT_EQ(wav.frames, kShortAudioFrames);
}

TEST_F(HostRun, HostCheckUnderCopiedNames)
{
    struct Case {
        const char* name;
        bool accepted;
    };
    for (const Case c : {Case{"MyCubase.exe", true}, Case{"cubase32.exe", false}}) {
        const fs::path copy = dir / c.name;
        fs::copy_file(kHost, copy, fs::copy_options::overwrite_existing);
        const ProgramResult run = host({"--chart", kChart, "--bars", "1", "--tempo", "480", "--tail", "0"}, copy.string());
        if (c.accepted) {
            EXPECT_EQ(run.exitCode, 0) << c.name << ": " << run.err;
        } else {
            EXPECT_NE(run.exitCode, 0) << c.name;
            EXPECT_NE(run.err.find("Sorry, Plektora requires Cubase to run properly!"), std::string::npos)
                << c.name << ": " << run.err;
            EXPECT_NE(run.err.find("refused to start"), std::string::npos) << c.name << ": " << run.err;
        }
    }
}

TEST_F(HostRun, HostMidiRecordingHoldsTheNotesOfTheRenderAtEveryBlockSize)
{
    // What the plug-in hands the host with audioMasterProcessEvents, placed
    // at its song frame: the render's notes in the render's order, every
    // onset within a millisecond and a frame of it, beyond the render's own
    // grid of one tick (2.08 ms at 240 per quarter and 120 bpm, half of it
    // each way). Timing does not depend on the machine's load here: the
    // frames are the song's.
    constexpr int kBpm = 120;
    constexpr int kBars = 8;
    constexpr double kRate = 48000;
    const std::string rendered = file("render.mid");
    const ProgramResult render = runProgram(PTX_CLI_PATH, {"render", kChart, "-o", rendered}, 60);
    ASSERT_EQ(render.exitCode, 0) << render.err;
    const double limit = kBars * 4 * 60000.0 / kBpm - 60000.0 / kBpm;
    std::vector<HeardNote> expected = noteOns(rendered, kBpm);
    std::erase_if(expected, [&](const HeardNote& n) { return n.ms >= limit; });
    ASSERT_GT(expected.size(), 25u);
    const double tolerance = 1.0 + 1000.0 / kRate + 60000.0 / kBpm / 240 / 2;
    for (const char* block : {"64", "512", "4096"}) {
        SCOPED_TRACE(std::string("block ") + block);
        const std::string recorded = file("host-midi.mid");
        const ProgramResult run = host({"--chart", kChart, "--tempo", std::to_string(kBpm), "--bars",
                                        std::to_string(kBars), "--host-midi", "--record", recorded, "--block", block,
                                        "--rate", "48000", "--progress"});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_NE(run.err.find("unsorted lists 0, events outside their block 0, second lists in a block 0"),
                  std::string::npos) << run.err;
        EXPECT_NE(run.err.find("rolling"), std::string::npos) << "the progress line: " << run.err;
        EXPECT_NE(run.err.find("bar 8/8"), std::string::npos) << run.err;
        const std::vector<HeardNote> heard = noteOns(recorded, kBpm);
        ASSERT_GE(heard.size(), expected.size());
        double worst = 0;
        for (std::size_t i = 0; i < expected.size(); ++i) {
            const HeardNote& e = expected[i];
            const HeardNote& h = heard[i];
            ASSERT_TRUE(e.pitch == h.pitch && e.channel == h.channel && e.velocity == h.velocity)
                << "note " << i << ": rendered " << describe(e) << ", recorded " << describe(h);
            worst = std::max(worst, std::abs(h.ms - e.ms));
        }
        EXPECT_LE(worst, tolerance);
        RecordProperty(std::string("host_midi_worst_onset_ms_block_") + block, std::to_string(worst));
    }
}

TEST_F(HostRun, TellsWhatIsMissingOrSilent)
{
    const ProgramResult noSong = host({"--bars", "1"});
    EXPECT_EQ(noSong.exitCode, 2);
    EXPECT_NE(noSong.err.find("no song to play"), std::string::npos) << noSong.err;
    std::vector<std::string> args = kShortAudioRun;
    args.insert(args.end(), {"--audio", file("out.wav")});
    const ProgramResult silent = host(args);
    ASSERT_EQ(silent.exitCode, 0) << silent.err;
    EXPECT_NE(silent.err.find("plektora render SONG --audio"), std::string::npos) << silent.err;
}

TEST_F(HostFolders, BadInputIsReportedWithoutLoadingAnything)
{
    const ProgramResult missing = host({"--chart", file("missing.txt")});
    EXPECT_EQ(missing.exitCode, 2);
    EXPECT_NE(missing.err.find("missing.txt"), std::string::npos) << missing.err;
    const ProgramResult noPlugin = runProgram(kHost, {"--plugin", file("none.so"), "--chart", kChart, "--bars", "1"}, 30);
    EXPECT_EQ(noPlugin.exitCode, 1);
    EXPECT_NE(noPlugin.err.find("cannot load"), std::string::npos) << noPlugin.err;
}

} // namespace
} // namespace ptx::test
