// The plug-in connected to a host's real-time services: the host starts, its
// task hands out tick ranges, the timer dispatches, and the strums of a real
// chart (through the rhythm library) arrive at the chosen host port. Time is
// driven by hand, so every run plays the same schedule.

#include "plugin/PluginOutput.h"
#include "plugin/PtxPlugin.h"

#include "library/LibraryPaths.h"
#include "library/RhythmLibrary.h"
#include "platform/ByteStreams.h"
#include "platform/MonotonicClock.h"
#include "platform/Prompter.h"
#include "plugin/hostlink/HostLink.h"
#include "realtime/MidiFile.h"
#include "realtime/MidiTrackCursor.h"
#include "realtime/RtTimer.h"
#include "song/TextChart.h"
#include "song/TextChartBuilder.h"

#include "platform/Profile.h"
#include "realtime/RtTunables.h"
#include "tests/plugin/TestLibrary.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ptx {
namespace {

namespace fs = std::filesystem;

// This host answers only audioMasterVersion, with 2400, and 0 to everything else. A non-zero
// version is needed: HostWithoutVersionGetsNothing shows that version 0 gets no instance.
std::intptr_t host(vst2::AEffect*, std::int32_t opcode, std::int32_t, std::intptr_t, void*, float)
{
    return opcode == vst2::audioMasterVersion ? 2400 : 0;
}

// A host port that keeps what it is sent (room reserved: sends never allocate).
class KeptPort final : public MidiPort {
public:
    struct Sent {
        MidiMessage message;
        Millis at;
    };
    // 1 << 16 is 65536 entries.
    explicit KeptPort(std::string name) : name_(std::move(name)) { sent.reserve(1 << 16); }
    void send(MidiMessage message, Millis at) noexcept override
    {
        // Once the reserved room is full, further messages are dropped. This keeps push_back from
        // ever reallocating.
        if (sent.size() < sent.capacity())
            sent.push_back({message, at});
    }
    const std::string& name() const noexcept override { return name_; }
    std::uint64_t dropped() const noexcept override { return 0; }

    int noteOns() const
    {
        int n = 0;
        for (const Sent& s : sent)
            n += s.message.isNoteOn() ? 1 : 0;
        return n;
    }
    std::vector<Sent> sent;

private:
    std::string name_;
};

// Two host ports and a transport the test moves.
class ScriptedServices final : public HostServices {
public:
    // connect always succeeds and the transport calls do nothing. Only position, which play moves,
    // changes what the plug-in sees.
    Kind kind() const noexcept override { return Kind::Exports; }
    bool connect(HostEvents&, std::int32_t) override { return true; }
    void disconnect() noexcept override {}
    HostTime time() const noexcept override
    {
        HostTime t;
        // Only the position is filled in; every other field of HostTime keeps its default.
        t.position = position;
        return t; // 120 bpm, 1920 per quarter, no latency
    }
    HostTempoList tempoList() const override { return {}; }
    void stopTransport() override {}
    void startTransport() override {}
    void moveTransport(std::int32_t) override {}
    std::vector<HostPort> ports() override { return {{1, portA.name()}, {2, portB.name()}}; }
    // Handles 1 and 2 match the list from ports(). Any other handle gets the shared NullMidiPort
    // instance.
    MidiPort& port(std::intptr_t handle) noexcept override
    {
        return handle == 1 ? static_cast<MidiPort&>(portA)
             : handle == 2 ? static_cast<MidiPort&>(portB)
                           : NullMidiPort::instance();
    }

    Tick position;
    KeptPort portA{"Port A"};
    KeptPort portB{"Port B"};
};

OutputBlock portBlock(std::string name, std::int32_t item)
{
    OutputBlock block;
    block.name = std::move(name);
    block.item = item;
    return block;
}

class PluginWiring : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        testLibrary_ = new test::TestLibrary("wiring");
        // The library is built once for the whole suite and shared through a raw pointer.
        // TearDownTestSuite deletes it and clears both pointers.
        library_ = testLibrary_->get();
    }
    static void TearDownTestSuite()
    {
        delete testLibrary_;
        testLibrary_ = nullptr;
        library_ = nullptr;
    }

    // The song state of the example chart, with an output block when given.
    std::vector<std::uint8_t> chartSong(const std::optional<OutputBlock>& output)
    {
        // The example chart is parsed and built into a fresh engine. The output block, when given,
        // is attached as the song extension under kOutputBlockTag. The written song is the byte
        // form that setChunk loads.
        SongEngine engine(library_, prompter_);
        const std::string text = test::fileText(fs::path(PTX_SOURCE_DIR) / "examples" / "wagon-road.txt");
        buildChart(TextChartParser().parse(text), engine.chart(), *library_);
        if (output) {
            ByteArrayStream block;
            writeOutputBlock(block, *output);
            engine.extension() = SongExtensionBlock{kOutputBlockTag, block.takeBytes()};
        }
        ByteArrayStream out;
        engine.writeSong(out);
        return out.takeBytes();
    }

    std::unique_ptr<PtxPlugin> makePlugin()
    {
        PluginSetup setup;
        // The plug-in shares the fixture's link and manual timer, which lets play() drive it.
        setup.link = link_;
        setup.timer = &timer_;
        auto plugin = std::make_unique<PtxPlugin>(&host, library_, prompter_, setup);
        // resume is called before the plug-in is handed back, so a fresh plug-in is already
        // running.
        plugin->resume();
        return plugin;
    }

    bool load(PtxPlugin& plugin, std::vector<std::uint8_t> song)
    {
        // Returns true only when setChunk answers 1.
        return plugin.setChunk(song.data(), static_cast<std::int32_t>(song.size()), false) == 1;
    }

    // The host plays `ms` milliseconds at 120 bpm (3.84 ticks a millisecond):
    // its task every 2 ms, the timer every 2 ms a millisecond later.
    void play(int ms)
    {
        // The host start goes to the link at the current position before any time passes.
        link_->hostStarted(services_.position);
        for (int t = 1; t <= ms; ++t) {
            clock_.advance(1);
            // Position is t * 3.84 ticks, truncated by integer division. At t = 1 that gives 3. At
            // t = 1000 it gives 3840 ticks, two quarters at 1920 per quarter, which is 120 bpm.
            services_.position = Tick{t * 1920 * 2 / 1000};
            // Even milliseconds run the host task and odd ones run the timer. Each runs every 2
            // ms, offset by one.
            if (t % 2 == 0)
                link_->taskTick();
            else
                timer_.tick();
        }
        link_->hostStopped();
        timer_.tick(); // the timer carries the stop out: the last note-offs
    }

    static inline test::TestLibrary* testLibrary_ = nullptr;
    static inline RhythmLibrary* library_ = nullptr;
    ScriptedPrompter prompter_;
    ScriptedServices services_;
    // This member is declared after services_, so the services exist before HostLink takes a
    // reference to them.
    std::shared_ptr<HostLink> link_ = std::make_shared<HostLink>(services_);
    ManualClock clock_;
    // Declared after clock_ for the same reason: the timer reads the manual clock, so the clock
    // must be constructed first.
    RtTimer timer_{clock_, RtTimer::Mode::Manual};
};

TEST_F(PluginWiring, TheProfileSizesTheOutputContexts)
{
    PluginSetup setup;
    setup.link = link_;
    setup.timer = &timer_;
    // The ring size 99999999 is above its maximum and is clamped to 65536. The side-event size 1
    // is below its minimum and is raised to 2. 777 and 333 pass through unchanged to the port
    // context and the host MIDI context.
    setup.tunables = RtTunables::fromProfile(
        Profile::parse("[Undocumented]\nMMEBufSizeRt=99999999\nMMEBufSizeIn=777\nMMEBufSizeIIIn=1\nQVBufSizeIn=333\n"));
    PtxPlugin plugin(&host, library_, prompter_, setup);
    const ContextCapacities port = plugin.output()->context().capacities();
    EXPECT_EQ(port.ring, 65536) << "clamped to its most";
    EXPECT_EQ(port.events, 777);
    EXPECT_EQ(port.sideEvents, 2) << "clamped to its least";
    EXPECT_EQ(plugin.output()->hostMidiContext().capacities().events, 333);
}

TEST_F(PluginWiring, StrumsOfTheChartReachTheChosenPort)
{
    struct Case {
        const char* what;
        std::optional<OutputBlock> output;
        std::string expectedName;
    };
    // In the last case the named port is missing. Item 1 still selects the second port listed by
    // the host.
    const std::vector<Case> cases = {
        {"no output block: the host's first port", std::nullopt, "Port A"},
        {"the song names the second port", portBlock("Port B", 1), "Port B"},
        {"a port the host lacks, at item 1: the second port", portBlock("Gone", 1), "Port B"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The two ports and the position are shared fixture state. They are reset so each case
        // sees only its own plug-in's messages.
        services_.portA.sent.clear();
        services_.portB.sent.clear();
        services_.position = Tick{0};
        auto plugin = makePlugin();
        ASSERT_FALSE(plugin->failed());
        ASSERT_TRUE(load(*plugin, chartSong(c.output)));
        EXPECT_EQ(plugin->output()->port().name(), c.expectedName);

        const Millis start = timer_.now();
        // 4000 ms at 120 bpm is eight quarters.
        play(4000); // two bars
        // Every message must reach the chosen port, and the other port must receive none.
        const KeptPort& chosen = c.expectedName == "Port A" ? services_.portA : services_.portB;
        const KeptPort& other = c.expectedName == "Port A" ? services_.portB : services_.portA;
        EXPECT_GT(chosen.noteOns(), 8);
        EXPECT_EQ(other.sent.size(), 0u);
        // The first stroke is on the downbeat; stopping leaves no note sounding.
        int sounding = 0;
        std::optional<Millis> first;
        for (const KeptPort::Sent& s : chosen.sent) {
            if (s.message.isNoteOn() && !first)
                first = s.at;
            // A note-on adds one and a note-off takes one away. After the stop, the count must be
            // back to zero.
            sounding += s.message.isNoteOn() ? 1 : s.message.isNoteOff() ? -1 : 0;
        }
        ASSERT_TRUE(first.has_value());
        // The first note-on must be stamped within 6 ms of the moment play started.
        EXPECT_LE((*first - start).value, 6);
        EXPECT_EQ(sounding, 0);
    }
}

// The note-ons of the offline render of the example chart: milliseconds
// (240 per quarter at 120 bpm) and pitch.
std::vector<std::pair<double, int>> renderedNoteOns(SongEngine& engine)
{
    // The offline render is read back as a MIDI file. Note-ons are taken from track 1. A note-on
    // with velocity 0 is skipped. Ticks become milliseconds at 500 per 240 ticks; for example,
    // tick 480 is 1000 ms. With fewer than two tracks the list comes back empty.
    ByteArrayStream out;
    engine.renderSongToMidi(out);
    MemoryByteStream in{std::span<const std::uint8_t>(out.bytes())};
    MidiFile file;
    EXPECT_TRUE(file.read(in).ok());
    std::vector<std::pair<double, int>> notes;
    if (file.tracks.size() < 2)
        return notes;
    MidiTrackCursor cursor{std::span<const std::uint8_t>(file.tracks[1].bytes)};
    MidiEvent e;
    while (cursor.next(e) == MidiReadStatus::Event)
        if (e.isNote() && (e.status & 0xF0) == 0x90 && e.data2 > 0)
            notes.emplace_back(static_cast<double>(cursor.tick()) * 500.0 / 240.0, e.data1);
    return notes;
}

TEST_F(PluginWiring, PortMessagesCarryTheMomentTheyCameDue)
{
    // The timer comes every 2 ms, yet every string of every strum leaves
    // stamped with its own time: the stamps match the offline render within
    // half a tick of its grid (2.08 ms a tick at 240 per quarter) and the
    // millisecond of the clock, whatever the period.
    auto plugin = makePlugin();
    ASSERT_TRUE(load(*plugin, chartSong(std::nullopt)));
    const Millis start = timer_.now();
    play(8000);
    std::vector<std::pair<double, int>> live;
    for (const KeptPort::Sent& s : services_.portA.sent)
        if (s.message.isNoteOn())
            live.emplace_back((s.at - start).value, s.message.data1);

    SongEngine engine(library_, prompter_);
    const std::vector<std::uint8_t> song = chartSong(std::nullopt);
    MemoryByteStream in{std::span<const std::uint8_t>(song)};
    ASSERT_TRUE(engine.readSong(in).ok);
    std::vector<std::pair<double, int>> rendered = renderedNoteOns(engine);
    // Only notes before 7500 ms are kept. The live run plays 8000 ms, so every kept note has time
    // to arrive.
    std::erase_if(rendered, [](const auto& n) { return n.first >= 7500.0; });
    ASSERT_GT(rendered.size(), 20u);
    // Live notes are paired with rendered notes by index. Live may hold extra notes at the end.
    ASSERT_GE(live.size(), rendered.size());
    for (std::size_t i = 0; i < rendered.size(); ++i) {
        EXPECT_EQ(live[i].second, rendered[i].second) << "note " << i;
        // The tolerance is half of 2.083 ms plus 1 ms for the clock, about 2.04 ms.
        EXPECT_NEAR(live[i].first, rendered[i].first, 500.0 / 240.0 / 2 + 1.0) << "note " << i;
    }
}

TEST_F(PluginWiring, TheChunkCarriesTheOutputChoice)
{
    OutputBlock stored = portBlock("Port B", 1);
    // The editor size is stored beside the port choice and must come back from the chunk along
    // with it.
    stored.editorWidth = 300;
    stored.editorHeight = 200;
    auto plugin = makePlugin();
    ASSERT_TRUE(load(*plugin, chartSong(stored)));
    void* data = nullptr;
    const std::int32_t size = plugin->getChunk(&data, false);
    // This reader gets no library; it only reads the song back to reach its extension block.
    SongEngine reader(nullptr, prompter_);
    MemoryByteStream in(std::span<const std::uint8_t>(static_cast<const std::uint8_t*>(data), static_cast<std::size_t>(size)));
    ASSERT_TRUE(reader.readSong(in).ok);
    ASSERT_TRUE(reader.extension().has_value());
    MemoryByteStream block{std::span<const std::uint8_t>(reader.extension()->bytes)};
    const OutputBlock written = readOutputBlock(block);
    EXPECT_EQ(written.name, "Port B");
    EXPECT_EQ(written.item, 1);
    EXPECT_EQ(written.editorWidth, 300);
    EXPECT_EQ(written.editorHeight, 200);
}

TEST_F(PluginWiring, ADamagedOutputBlockLeavesTheSongAndTheOutput)
{
    auto plugin = makePlugin();
    ASSERT_TRUE(load(*plugin, chartSong(portBlock("Port B", 1))));
    SongEngine engine(library_, prompter_);
    // The song around this block is valid, so the load still succeeds. The broken output block is
    // ignored, and the port chosen by the earlier load stays in place.
    engine.extension() = SongExtensionBlock{kOutputBlockTag, {5, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F}}; // name length 2 GB
    ByteArrayStream out;
    engine.writeSong(out);
    EXPECT_TRUE(load(*plugin, out.takeBytes()));
    EXPECT_EQ(plugin->output()->port().name(), "Port B");
}

TEST_F(PluginWiring, AnInstanceLeavesTheLinkWhenDestroyed)
{
    {
        // The plug-in is destroyed at the end of this scope, before play runs.
        auto plugin = makePlugin();
        ASSERT_TRUE(load(*plugin, chartSong(std::nullopt)));
    }
    play(100); // no instance is called any more
    // Port A must receive nothing after 100 ms of playing.
    EXPECT_EQ(services_.portA.sent.size(), 0u);
}

} // namespace
} // namespace ptx
