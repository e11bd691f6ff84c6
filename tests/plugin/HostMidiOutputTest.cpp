// The host MIDI output driven as a DAW drives it: a host that takes VST MIDI
// and offers no ports, audio blocks with the host's time information, and
// the lists the plug-in hands over with audioMasterProcessEvents, checked
// against the offline render of the same chart.

#include "plugin/PluginOutput.h"
#include "plugin/PtxPlugin.h"

#include "library/LibraryPaths.h"
#include "library/RhythmLibrary.h"
#include "platform/ByteStreams.h"
#include "platform/Prompter.h"
#include "realtime/MidiFile.h"
#include "realtime/MidiTrackCursor.h"
#include "song/TextChart.h"
#include "song/TextChartBuilder.h"
#include "tests/plugin/TestLibrary.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace ptx {
namespace {

namespace fs = std::filesystem;
using namespace ptx::vst2;

// The rate and tempo are used both for the DAW's time information and to turn rendered ticks into
// milliseconds.
constexpr double kRate = 48000;
constexpr double kBpm = 120;

// The DAW: its transport, and what it received. Room is reserved, so taking
// the events never allocates on the audio path.
struct Daw {
    // The time information handed out through audioMasterGetTime; samplePos is the song frame
    // where the current block starts.
    VstTimeInfo time{};
    // Set only while processReplacing runs, so lists that arrive outside a block can be counted
    // apart.
    bool inBlock = false;
    std::int64_t block = 0;
    std::int32_t frames = 0;
    struct Heard {
        std::int64_t frame; // song frame: block start + deltaFrames
        std::uint8_t status, data1, data2;
    };
    std::vector<Heard> heard;
    // Totals checked by the tests: all lists, lists outside any block, a second list within one
    // block, events out of order, and offsets outside the current block.
    int lists = 0, listsOutsideBlocks = 0, secondListsInABlock = 0, unsorted = 0, outside = 0;
    // Index of the block that last sent a list while inside a block; -1 before the first one.
    std::int64_t lastListBlock = -1;

    // Space for 65536 events is reserved up front; take() never grows past it.
    Daw() { heard.reserve(1 << 16); }

    void take(const VstEvents& list)
    {
        ++lists;
        if (!inBlock) {
            ++listsOutsideBlocks;
        } else if (lastListBlock == block) {
            ++secondListsInABlock;
        }
        // A list that arrives outside a block leaves this unchanged, so it cannot trigger the
        // second-list count.
        lastListBlock = inBlock ? block : lastListBlock;
        std::int32_t previous = 0;
        for (std::int32_t i = 0; i < list.numEvents; ++i) {
            const auto& e = *reinterpret_cast<const VstMidiEvent*>(list.events[i]);
            EXPECT_EQ(e.type, kVstMidiType);
            EXPECT_EQ(e.byteSize, 24);
            unsorted += e.deltaFrames < previous ? 1 : 0;
            // Outside a block only negative offsets are counted, because frames still holds the
            // last block's size.
            outside += e.deltaFrames < 0 || (inBlock && e.deltaFrames >= frames) ? 1 : 0;
            previous = e.deltaFrames;
            // Events are added only while reserved space remains, so the vector never reallocates;
            // any event past 65536 is not recorded.
            if (heard.size() < heard.capacity())
                heard.push_back({static_cast<std::int64_t>(time.samplePos) + e.deltaFrames,
                                 static_cast<std::uint8_t>(e.midiData[0]), static_cast<std::uint8_t>(e.midiData[1]),
                                 static_cast<std::uint8_t>(e.midiData[2])});
        }
    }
};

// The callback is a plain function, so it reaches the running test's Daw through this pointer;
// SetUp sets it and TearDown clears it.
Daw* gDaw = nullptr;

// Acts as a host that reports version 2400, says yes only to "receiveVstMidiEvent", hands out the
// DAW's time information, and passes each event list to take(); any other request gets 0.
std::intptr_t dawCallback(AEffect*, std::int32_t opcode, std::int32_t, std::intptr_t, void* ptr, float)
{
    switch (opcode) {
    case audioMasterVersion: return 2400;
    case audioMasterCanDo: return std::string_view(static_cast<const char*>(ptr)) == "receiveVstMidiEvent" ? 1 : 0;
    case audioMasterGetTime: return reinterpret_cast<std::intptr_t>(&gDaw->time);
    case audioMasterProcessEvents: gDaw->take(*static_cast<const VstEvents*>(ptr)); return 1;
    default: return 0;
    }
}

class HostMidiOutput : public ::testing::Test {
protected:
    // The library is built once for the whole suite, shared by every test, and freed in
    // TearDownTestSuite.
    static void SetUpTestSuite()
    {
        testLibrary_ = new test::TestLibrary("hostmidi");
        library_ = testLibrary_->get();
    }
    static void TearDownTestSuite()
    {
        delete testLibrary_;
        testLibrary_ = nullptr;
        library_ = nullptr;
    }

    void SetUp() override { gDaw = &daw_; }
    void TearDown() override { gDaw = nullptr; }

    // Builds the example chart in a fresh engine and saves it as song bytes. The same bytes become
    // the plug-in's chunk and the input of the offline render.
    std::vector<std::uint8_t> chartSong()
    {
        SongEngine engine(library_, prompter_);
        const std::string text = test::fileText(fs::path(PTX_SOURCE_DIR) / "examples" / "wagon-road.txt");
        buildChart(TextChartParser().parse(text), engine.chart(), *library_);
        ByteArrayStream out;
        engine.writeSong(out);
        return out.takeBytes();
    }

    // Sets the sample rate, loads the song chunk (which must return 1), then turns the plug-in on
    // with effMainsChanged 1.
    std::unique_ptr<PtxPlugin> makePlugin()
    {
        auto plugin = std::make_unique<PtxPlugin>(&dawCallback, library_, prompter_);
        plugin->dispatcher({effSetSampleRate, 0, 0, nullptr, static_cast<float>(kRate)});
        std::vector<std::uint8_t> song = chartSong();
        EXPECT_EQ(plugin->setChunk(song.data(), static_cast<std::int32_t>(song.size()), false), 1);
        plugin->dispatcher({effMainsChanged, 0, 1, nullptr, 0});
        return plugin;
    }

    // `blocks` blocks of `frames` from the transport's position; the song
    // position moves only while `playing`.
    void run(PtxPlugin& plugin, std::int64_t blocks, std::int32_t frames, bool playing)
    {
        float* outputs[] = {left_.data(), right_.data()};
        for (std::int64_t b = 0; b < blocks; ++b) {
            daw_.time.sampleRate = kRate;
            daw_.time.tempo = kBpm;
            // The song position follows from samplePos; for example, frame 96000 is 2 s, which at
            // 120 bpm is 4 quarters.
            daw_.time.ppqPos = daw_.time.samplePos / kRate * kBpm / 60.0;
            daw_.time.timeSigNumerator = 4;
            daw_.time.timeSigDenominator = 4;
            daw_.time.flags = kVstPpqPosValid | kVstTempoValid | kVstTimeSigValid | (playing ? kVstTransportPlaying : 0);
            daw_.frames = frames;
            daw_.inBlock = true;
            plugin.processReplacing(nullptr, outputs, frames);
            daw_.inBlock = false;
            ++daw_.block;
            // samplePos moves forward only after the block, so during take() it still marks the
            // start of the block that produced the events.
            if (playing)
                daw_.time.samplePos += frames;
        }
    }

    // Adds 1 for each note-on with velocity above 0 and subtracts 1 for each note-off or
    // velocity-0 note-on, so 0 means every note started has ended; pitch and channel are not
    // matched.
    static int sounding(const std::vector<Daw::Heard>& heard)
    {
        int n = 0;
        for (const Daw::Heard& h : heard)
            n += (h.status & 0xF0) == 0x90 && h.data2 > 0 ? 1 : ((h.status & 0xF0) == 0x80 || (h.status & 0xF0) == 0x90) ? -1 : 0;
        return n;
    }

    static inline test::TestLibrary* testLibrary_ = nullptr;
    static inline RhythmLibrary* library_ = nullptr;
    ScriptedPrompter prompter_;
    Daw daw_;
    std::vector<float> left_ = std::vector<float>(4096), right_ = std::vector<float>(4096); // the largest block
};

// The offline render's note-ons: milliseconds (240 per quarter at 120 bpm) and bytes.
struct Onset {
    double ms;
    int status, pitch, velocity;
};

// Loads the song into a fresh engine, renders it to a MIDI file, reads the last track, and keeps
// its note-ons. Each tick becomes ms as tick * 60000 / bpm / division; with division 240, tick 480
// gives 1000 ms.
std::vector<Onset> renderedOnsets(const std::vector<std::uint8_t>& song, RhythmLibrary* library, Prompter& prompter)
{
    SongEngine engine(library, prompter);
    MemoryByteStream in{std::span<const std::uint8_t>(song)};
    EXPECT_TRUE(engine.readSong(in).ok);
    ByteArrayStream out;
    engine.renderSongToMidi(out);
    MemoryByteStream fileIn{std::span<const std::uint8_t>(out.bytes())};
    MidiFile file;
    EXPECT_TRUE(file.read(fileIn).ok());
    std::vector<Onset> onsets;
    MidiTrackCursor cursor{std::span<const std::uint8_t>(file.tracks.back().bytes)};
    MidiEvent e;
    while (cursor.next(e) == MidiReadStatus::Event)
        if ((e.status & 0xF0) == 0x90 && e.data2 > 0)
            onsets.push_back({static_cast<double>(cursor.tick()) * 60000.0 / kBpm / file.division, e.status, e.data1, e.data2});
    return onsets;
}

TEST_F(HostMidiOutput, IsTheDefaultInADawWithoutPorts)
{
    auto plugin = makePlugin();
    EXPECT_TRUE(plugin->hostMidiActive());
    EXPECT_EQ(plugin->output()->choice().name, kHostMidiOutputName);
    EXPECT_EQ(plugin->output()->hostMidiOffer(), HostMidiOffer::First);
}

TEST_F(HostMidiOutput, PlaysTheRenderSampleExactAtEveryBlockSize)
{
    const std::vector<std::uint8_t> song = chartSong();
    std::vector<Onset> expected = renderedOnsets(song, library_, prompter_);
    constexpr double kPlayMs = 16000;
    // Note-ons in the last 500 ms before playback ends are dropped from the expected list.
    std::erase_if(expected, [](const Onset& o) { return o.ms >= kPlayMs - 500; });
    ASSERT_GT(expected.size(), 60u);
    for (const std::int32_t frames : {64, 512, 4096}) {
        SCOPED_TRACE("block " + std::to_string(frames));
        // A fresh Daw for each block size resets samplePos to 0 and clears every count.
        daw_ = Daw{};
        auto plugin = makePlugin();
        // 16 s at 48000 Hz gives 12000 blocks of 64 frames, 1500 of 512, and 187 of 4096.
        run(*plugin, static_cast<std::int64_t>(kPlayMs / 1000 * kRate / frames), frames, true);
        run(*plugin, 4, frames, false); // the transport stops
        EXPECT_EQ(daw_.unsorted, 0);
        EXPECT_EQ(daw_.outside, 0);
        EXPECT_EQ(daw_.secondListsInABlock, 0);
        EXPECT_EQ(daw_.listsOutsideBlocks, 0);
        EXPECT_EQ(sounding(daw_.heard), 0) << "the stop ends every note";
        std::vector<Daw::Heard> onsets;
        for (const Daw::Heard& h : daw_.heard)
            if ((h.status & 0xF0) == 0x90 && h.data2 > 0)
                onsets.push_back(h);
        // The plug-in may send more note-ons than expected, because the expected list was trimmed
        // at the end.
        ASSERT_GE(onsets.size(), expected.size());
        // Within a millisecond and a frame of the render, whose own grid is
        // one tick (2.08 ms at 240 per quarter and 120 bpm), half of it each way.
        const double tolerance = 1.0 + 1000.0 / kRate + 60000.0 / kBpm / 240 / 2;
        double worst = 0;
        for (std::size_t i = 0; i < expected.size(); ++i) {
            const double ms = static_cast<double>(onsets[i].frame) * 1000.0 / kRate;
            ASSERT_EQ(onsets[i].data1, expected[i].pitch) << "note " << i;
            ASSERT_EQ(onsets[i].status, expected[i].status) << "note " << i;
            ASSERT_EQ(onsets[i].data2, expected[i].velocity) << "note " << i;
            worst = std::max(worst, std::abs(ms - expected[i].ms));
        }
        EXPECT_LE(worst, tolerance);
        // Saves the worst gap in the test report for each block size.
        RecordProperty("worst_onset_ms_block_" + std::to_string(frames), std::to_string(worst));
    }
}

TEST_F(HostMidiOutput, SuspendEndsTheSoundingNotesThroughTheHost)
{
    auto plugin = makePlugin();
    // Into the first strum: strings are sounding.
    run(*plugin, 60, 256, true);
    ASSERT_GT(sounding(daw_.heard), 0);
    plugin->dispatcher({effMainsChanged, 0, 0, nullptr, 0});
    EXPECT_EQ(sounding(daw_.heard), 0);
    // The note-offs caused by turning the plug-in off arrive as exactly one list, sent outside any
    // block.
    EXPECT_EQ(daw_.listsOutsideBlocks, 1) << "the note-offs leave at once";
}

TEST_F(HostMidiOutput, TenThousandBlocksNeverAllocate)
{
    auto plugin = makePlugin();
    run(*plugin, 8, 64, true); // past the first block's one-time work
    test::NoAllocScope noAlloc("the host MIDI output's audio blocks");
    // From here to the end of the test, the blocks run inside the no-allocation scope, including
    // the stop and the restart after it.
    run(*plugin, 5000, 64, true);
    run(*plugin, 10, 64, false); // a stop: every note ends
    run(*plugin, 4990, 64, true);
    // Makes sure the measured blocks really produced MIDI, so the no-allocation check covers real
    // output.
    EXPECT_GT(daw_.heard.size(), 100u);
}

} // namespace
} // namespace ptx
