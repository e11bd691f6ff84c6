// plektora-host --jack against a private JACK server (dummy driver), read
// back by jack_midi_dump: the notes of the offline render arrive with their
// strings' spacing, the run follows JACK transport when another program
// starts, stops or relocates it, and --follow waits for it.

#include "tests/host/MidiNotes.h"
#include "tests/hostlink/JackServer.h"
#include "tests/support/JackMidiDump.h"
#include "tests/support/PrivateUserFolders.h"
#include "tests/support/RunProgram.h"

#include <jack/jack.h>
#include <jack/transport.h>

#include "tests/support/RequireTool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace ptx::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const std::string kHost = PTX_HOST_PATH;
const std::string kPlugin = PTX_PLUGIN_PATH;
const std::string kChart = std::string(PTX_SOURCE_DIR) + "/examples/wagon-road.txt";
constexpr int kRate = 48000;

// A note as it arrived, in milliseconds of the reader's clock.
struct Arrival {
    double ms;
    int pitch, velocity;
};

std::vector<Arrival> noteOnsOf(const std::vector<DumpedMessage>& messages)
{
    std::vector<Arrival> notes;
    for (const DumpedMessage& m : messages)
        if (m.isNoteOn())
            notes.push_back({static_cast<double>(m.frame) * 1000.0 / kRate, m.bytes[1], m.bytes[2]});
    return notes;
}

bool samePitchAndVelocity(const HeardNote& e, const Arrival& a)
{
    return e.pitch == a.pitch && e.velocity == a.velocity;
}

// Both lists side by side, for a failure.
std::string sideBySide(const std::vector<HeardNote>& expected, const std::vector<Arrival>& heard)
{
    std::string text = "rendered ms pitch/vel | arrived ms pitch/vel\n";
    for (std::size_t k = 0; k < std::max(expected.size(), heard.size()); ++k) {
        if (k < expected.size())
            text += std::to_string(expected[k].ms) + " " + std::to_string(expected[k].pitch) + "/" +
                    std::to_string(expected[k].velocity);
        text += " | ";
        if (k < heard.size())
            text += std::to_string(heard[k].ms) + " " + std::to_string(heard[k].pitch) + "/" +
                    std::to_string(heard[k].velocity);
        text += "\n";
    }
    return text;
}

// Another program on the server that moves JACK transport, as a user's
// sequencer would.
class TransportControl {
public:
    explicit TransportControl(const std::string& server)
    {
        jack_status_t status{};
        client_ = jack_client_open("control", static_cast<jack_options_t>(JackNoStartServer | JackServerName), &status,
                                   server.c_str());
        if (client_ != nullptr)
            jack_activate(client_);
    }
    ~TransportControl()
    {
        if (client_ != nullptr)
            jack_client_close(client_);
    }
    bool ok() const { return client_ != nullptr; }
    void start() { jack_transport_start(client_); }
    void stop() { jack_transport_stop(client_); }
    void locate(jack_nframes_t frame) { jack_transport_locate(client_, frame); }
    bool rolling() { return jack_transport_query(client_, nullptr) == JackTransportRolling; }
    // Waits until a port of plektora-host is connected to `port`.
    bool waitForConnection(const std::string& port, std::chrono::seconds limit)
    {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            if (jack_port_t* p = jack_port_by_name(client_, port.c_str()); p != nullptr && jack_port_connected(p) > 0)
                return true;
            std::this_thread::sleep_for(10ms);
        }
        return false;
    }

private:
    jack_client_t* client_ = nullptr;
};

class HostJack : public ::testing::Test {
protected:
    void SetUp() override
    {
        PTX_REQUIRE_TOOL(!kPlugin.empty() && fs::exists(kPlugin), "Plektora.so is not built");
        PTX_REQUIRE_TOOL(JackServer::installed() && JackMidiDump::installed(), "jackd or jack_midi_dump is not installed");
        dir = usePrivateUserFolders("hostjack-");
        ASSERT_NO_FATAL_FAILURE(startServer());
    }
    void startServer()
    {
        server = std::make_unique<JackServer>(kRate, 256);
        ASSERT_TRUE(server->ok()) << "jackd did not start";
        setenv("JACK_DEFAULT_SERVER", server->name().c_str(), 1);
        dump = std::make_unique<JackMidiDump>(server->name());
        ASSERT_TRUE(dump->ok()) << "jack_midi_dump did not start";
    }
    void restartServer()
    {
        dump.reset();
        server.reset();
        startServer();
    }
    void TearDown() override
    {
        dump.reset();
        server.reset();
        unsetenv("JACK_DEFAULT_SERVER");
    }

    // plektora-host with its JACK port connected to jack_midi_dump before
    // anything plays.
    std::vector<std::string> jackRun(std::vector<std::string> args) const
    {
        args.insert(args.begin(), {"--plugin", kPlugin, "--jack", "--connect", dump->inputPort(), "--chart", kChart});
        return args;
    }

    std::vector<HeardNote> rendered()
    {
        const std::string path = (dir / "render.mid").string();
        const ProgramResult render = runProgram(PTX_CLI_PATH, {"render", kChart, "--plain", "-o", path}, 60);
        EXPECT_EQ(render.exitCode, 0) << render.err;
        return noteOns(path, 120);
    }

    fs::path dir;
    std::unique_ptr<JackServer> server;
    std::unique_ptr<JackMidiDump> dump;
};

TEST_F(HostJack, PlaysTheOfflineRenderThroughAJackPort)
{
    // 120 bpm: the ticks of the plug-in's export (render --plain) read as
    // the milliseconds of a real-time strum only at that tempo.
    constexpr int kBars = 4;
    std::vector<HeardNote> expected = rendered();
    // The bars played, leaving out the last quarter, where a stroke may
    // straddle the stop.
    std::erase_if(expected, [](const HeardNote& n) { return n.ms >= kBars * 2000.0 - 500.0; });
    ASSERT_GT(expected.size(), 20u);

    // The MIDI of a cycle a client did not finish in time is lost inside
    // JACK, and the server logs that xrun; on a loaded machine it happens
    // now and then even with real-time scheduling. A run in which the server
    // logged one and a note went missing is played once more on a fresh
    // server. A note lost without an xrun, or in both runs, fails.
    std::vector<Arrival> heard;
    std::string failure;
    for (int attempt = 1; attempt <= 2; ++attempt) {
        if (attempt > 1) {
            ASSERT_NO_FATAL_FAILURE(restartServer());
        }
        const ProgramResult run = runProgram(kHost, jackRun({"--tempo", "120", "--bars", std::to_string(kBars)}), 100);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(run.err.find("could not be sent"), std::string::npos) << run.err;
        heard = noteOnsOf(dump->finish());
        std::size_t same = 0;
        while (same < expected.size() && same < heard.size() && samePitchAndVelocity(expected[same], heard[same]))
            ++same;
        if (same == expected.size())
            break;
        failure = "run " + std::to_string(attempt) + ": note " + std::to_string(same) + " of " +
                  std::to_string(expected.size()) + " rendered did not arrive as rendered (" +
                  std::to_string(heard.size()) + " heard)\n" + sideBySide(expected, heard) + "jackd:\n" +
                  server->problems() + "jack_midi_dump:\n" + dump->errors() + "plektora-host:\n" + run.err;
        if (!server->clientMissedACycle())
            break;
        std::printf("run %d: jackd logged an xrun and note %zu did not arrive as rendered; playing again\n", attempt,
                    same);
        RecordProperty("replayed_after_xrun", attempt);
    }
    ASSERT_GE(heard.size(), expected.size()) << failure;
    for (std::size_t i = 0; i < expected.size(); ++i)
        ASSERT_TRUE(samePitchAndVelocity(expected[i], heard[i])) << failure;

    // The strings of a strum (notes closer than 50 ms) keep their spacing:
    // the plug-in times each string on its millisecond clock (the render on
    // ticks of 2.08 ms) and the JACK port places it on the frame of that
    // time. The frame of a time is JACK's estimate from its last cycle,
    // which the dummy driver's wake-ups on a busy machine shift by a few
    // tenths of a millisecond, and a string sent too late for its place
    // plays at once: most gaps within 1.5 ms of the render's, none far off.
    int strumGaps = 0, close = 0;
    for (std::size_t i = 1; i < expected.size(); ++i) {
        const double renderGap = expected[i].ms - expected[i - 1].ms;
        if (renderGap >= 50.0)
            continue;
        const double gap = heard[i].ms - heard[i - 1].ms;
        ++strumGaps;
        close += std::abs(gap - renderGap) <= 1.5 ? 1 : 0;
        EXPECT_NEAR(gap, renderGap, 4.5) << "note " << i;
    }
    ASSERT_GT(strumGaps, 10);
    EXPECT_GE(close * 4, strumGaps * 3) << close << " of " << strumGaps << " string gaps within 1.5 ms";
}

TEST_F(HostJack, FollowWaitsForTheTransportAndEndsWhenItStops)
{
    TransportControl control(server->name());
    ASSERT_TRUE(control.ok());
    control.stop();
    auto run = std::async(std::launch::async, [&] {
        return runProgram(kHost, jackRun({"--follow", "--tempo", "240", "--bars", "32", "--wait", "30"}), 100);
    });
    ASSERT_TRUE(control.waitForConnection(dump->inputPort(), 30s));
    // Some time to load the plug-in: nothing may play while JACK stands.
    std::this_thread::sleep_for(1500ms);
    control.locate(0);
    control.start();
    std::this_thread::sleep_for(3s);
    control.stop();
    // 32 bars at 240 bpm would take 32 s: the stop ends the run.
    ASSERT_EQ(run.wait_for(20s), std::future_status::ready) << "plektora-host did not end after the stop";
    const ProgramResult result = run.get();
    EXPECT_EQ(result.exitCode, 0) << result.err;
    const std::vector<Arrival> heard = noteOnsOf(dump->finish());
    // Three seconds are three bars at 240 bpm: the first one's notes at the
    // least, nothing like the whole song.
    ASSERT_GE(heard.size(), 3u);
    EXPECT_LT(heard.size(), 60u);
    EXPECT_FALSE(control.rolling());
}

TEST_F(HostJack, FollowWithoutATransportStartGivesUp)
{
    const ProgramResult run = runProgram(kHost, jackRun({"--follow", "--bars", "1", "--wait", "1"}), 60);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.err.find("no JACK transport started within 1 s"), std::string::npos) << run.err;
    EXPECT_TRUE(noteOnsOf(dump->finish()).empty());
}

TEST_F(HostJack, FollowsARelocationOfTheTransport)
{
    // 240 bpm: a bar a second. The render's bar 1 (its first quarter of a
    // second at 120 bpm reads as bar 1 here) must come again after the test
    // locates JACK transport back to 0 in the third bar.
    std::vector<HeardNote> firstBar = rendered();
    const std::vector<HeardNote> all = firstBar;
    std::erase_if(firstBar, [](const HeardNote& n) { return n.ms >= 2000.0; }); // bar 1 at 120 bpm
    ASSERT_GE(firstBar.size(), 2u);
    const auto firstBarAt = [&](const auto& notes, std::size_t from) {
        for (std::size_t k = from; k + firstBar.size() <= notes.size(); ++k) {
            bool same = true;
            for (std::size_t j = 0; j < firstBar.size() && same; ++j)
                same = firstBar[j].pitch == notes[k + j].pitch && firstBar[j].velocity == notes[k + j].velocity;
            if (same)
                return k;
        }
        return notes.size();
    };
    // The song itself does not play its first bar again early on.
    ASSERT_GE(firstBarAt(all, 1), 12u);

    TransportControl control(server->name());
    ASSERT_TRUE(control.ok());
    auto run = std::async(std::launch::async,
                          [&] { return runProgram(kHost, jackRun({"--tempo", "240", "--bars", "6"}), 100); });
    for (int i = 0; i < 3000 && !control.rolling(); ++i)
        std::this_thread::sleep_for(10ms);
    ASSERT_TRUE(control.rolling()) << "plektora-host did not start JACK transport";
    std::this_thread::sleep_for(2500ms);
    control.locate(0);
    const ProgramResult result = run.get();
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_FALSE(control.rolling()) << "plektora-host stops JACK transport at its end";

    const std::vector<Arrival> heard = noteOnsOf(dump->finish());
    ASSERT_EQ(firstBarAt(heard, 0), 0u);
    const std::size_t again = firstBarAt(heard, 1);
    ASSERT_LT(again, heard.size()) << "bar 1 did not come again after the relocation";
    // Bars 1 and 2 came before the relocation, and bar 1 again about 2.5 s
    // after it started.
    EXPECT_GE(again, firstBar.size() * 2);
    EXPECT_NEAR(heard[again].ms - heard[0].ms, 2500.0, 500.0);
}

} // namespace
} // namespace ptx::test
