// The plug-in object driven directly: chunks with a real song in them, the
// forwarding rule, the instance lock on the audio path, construction.

#include "plugin/PluginEntry.h"
#include "plugin/PtxPlugin.h"

#include "chords/ChordSymbolParser.h"
#include "platform/Prompter.h"
#include "plugin/HostCheck.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace ptx {
namespace {

using namespace ptx::vst2;

// Counts audioMasterWantMidi calls with value 1; every instance in this process shares it, so the
// construction test resets it before resuming.
int gWantMidi = 0;

// Host callback for instances built directly: answers audioMasterVersion with 2400, which the
// construction test reads back through hostVersion(), counts MIDI requests and answers 0
// otherwise.
std::intptr_t host(AEffect*, std::int32_t opcode, std::int32_t, std::intptr_t value, void*, float)
{
    if (opcode == audioMasterWantMidi && value == 1)
        ++gWantMidi;
    return opcode == audioMasterVersion ? 2400 : 0;
}

// preset picks the preset chunk (true) or the bank chunk (false); the bytes are copied out so they
// can be compared after later getChunk or setChunk calls.
std::vector<std::uint8_t> chunkOf(PtxPlugin& plugin, bool preset = false)
{
    void* data = nullptr;
    const std::int32_t size = plugin.getChunk(&data, preset);
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    return {bytes, bytes + size};
}

// A song that differs from a fresh instance in knobs and chart.
void writeSomeSong(PtxPlugin& plugin, int variant)
{
    // Knob 12 becomes 3 for variant 0 and 4 for variant 1; the round-trip test checks for the 3.
    plugin.engine().knobs().setValue(12, 3 + variant);
    ChartData& chart = plugin.engine().chart();
    // The chart edits below run while this lock is held; it lasts until the function returns.
    auto lock = chart.lock();
    // Length 8 or 9, so the two variants differ apart from chords and title too.
    chart.setSongLength(8 + variant);
    chart.setChord({0, 0}, parseChordSymbol(variant == 0 ? "Am7" : "F#7b9"));
    chart.setChord({2, 0}, parseChordSymbol("G/B"));
    chart.settings().first = variant == 0 ? "First song" : "Second song";
}

// prompter_ is declared before plugin_ so it is constructed before the instance receives it.
class Plugin : public ::testing::Test {
protected:
    ScriptedPrompter prompter_;
    PtxPlugin plugin_{&host, nullptr, prompter_};
};

TEST_F(Plugin, ConstructionLeavesItSuspendedWithARealOutputChannel)
{
    EXPECT_FALSE(plugin_.failed());
    EXPECT_TRUE(plugin_.suspended());
    EXPECT_EQ(plugin_.hostVersion(), 2400);
    // Knob 12 starts at 1 or higher right after construction.
    EXPECT_GE(plugin_.engine().knobs().value(12), 1);
    gWantMidi = 0;
    // Value 1 resumes; the resume must ask the host for MIDI exactly once.
    plugin_.dispatcher({effMainsChanged, 0, 1, nullptr, 0});
    EXPECT_FALSE(plugin_.suspended());
    EXPECT_EQ(gWantMidi, 1);
    plugin_.dispatcher({effMainsChanged, 0, 0, nullptr, 0});
    EXPECT_TRUE(plugin_.suspended());
}

// Both chunk kinds are read from one instance and loaded into a fresh one; a chunk read back
// byte-for-byte equal shows nothing was lost or added.
TEST_F(Plugin, SongChunkRoundTripsIntoAnotherInstance)
{
    writeSomeSong(plugin_, 0);
    for (bool preset : {false, true}) {
        const std::vector<std::uint8_t> bytes = chunkOf(plugin_, preset);
        PtxPlugin other(&host, nullptr, prompter_);
        // setChunk takes a mutable pointer, so it gets its own copy while bytes stays the
        // reference.
        std::vector<std::uint8_t> copy = bytes;
        EXPECT_EQ(other.setChunk(copy.data(), static_cast<std::int32_t>(copy.size()), preset), 1);
        EXPECT_EQ(chunkOf(other, preset), bytes);
        EXPECT_EQ(other.engine().knobs().value(12), 3);
        EXPECT_EQ(other.engine().chart().settings().first, "First song");
    }
}

// Two getChunk calls with no change in between give the same size and the same pointer: the buffer
// is kept while the size does not grow.
TEST_F(Plugin, ChunkBufferStaysWhileItDoesNotGrow)
{
    void* first = nullptr;
    void* second = nullptr;
    const std::int32_t size = plugin_.getChunk(&first, false);
    EXPECT_EQ(plugin_.getChunk(&second, false), size);
    EXPECT_EQ(first, second);
}

TEST_F(Plugin, DamagedChunkLeavesThePreviousSong)
{
    writeSomeSong(plugin_, 0);
    const std::vector<std::uint8_t> before = chunkOf(plugin_);
    PtxPlugin donor(&host, nullptr, prompter_);
    writeSomeSong(donor, 1);
    const std::vector<std::uint8_t> other = chunkOf(donor);
    ASSERT_NE(other, before);
    // Cut the other song anywhere: the instance keeps its own song whole.
    for (std::size_t cut = 1; cut < other.size(); ++cut) {
        // A prefix of length cut, from 1 byte up to one short of the whole; for a 200-byte chunk,
        // cuts 1 to 199 are each tried.
        std::vector<std::uint8_t> bytes(other.begin(), other.begin() + static_cast<std::ptrdiff_t>(cut));
        EXPECT_EQ(plugin_.setChunk(bytes.data(), static_cast<std::int32_t>(bytes.size()), false), 0) << cut;
        // ASSERT, since once one cut damaged the song every later comparison would be against the
        // wrong state.
        ASSERT_EQ(chunkOf(plugin_), before) << "cut at " << cut;
    }
    // rejectedChunks counts refused loads; at least one of the cuts must be counted.
    EXPECT_GT(plugin_.rejectedChunks(), 0);
    std::vector<std::uint8_t> whole = other;
    // The uncut chunk is taken with 1, so only the damage made the earlier loads fail.
    EXPECT_EQ(plugin_.setChunk(whole.data(), static_cast<std::int32_t>(whole.size()), false), 1);
    EXPECT_EQ(chunkOf(plugin_), other);
}

// An instrument that takes only the sample rate and counts what reaches it.
class FakeInstrument final : public HostedInstrument {
public:
    // Only these two opcodes are claimed; every other opcode stays with the plug-in.
    bool forwards(std::int32_t opcode) const noexcept override { return opcode == effSetSampleRate || opcode == effIdle; }
    std::intptr_t dispatch(const DispatchCall& call) noexcept override
    {
        ++dispatched;
        return call.opcode == effSetSampleRate ? 77 : 0;
    }
    void receiveHostEvents(VstEvents*) noexcept override { ++eventLists; }
    // Writes 0.5 into the first output only, so left[0] tells a rendered block (0.5) from a
    // silenced one (0.0).
    void render(float**, float** outputs, std::int32_t frames, bool) noexcept override
    {
        ++rendered;
        for (std::int32_t i = 0; i < frames; ++i)
            outputs[0][i] = 0.5f;
    }
    int dispatched = 0;
    int eventLists = 0;
    std::atomic<int> rendered{0};
};

TEST_F(Plugin, ForwardingHandsAcceptedOpcodesToTheInstrument)
{
    auto owned = std::make_unique<FakeInstrument>();
    FakeInstrument& instrument = *owned;
    plugin_.setInstrument(std::move(owned));
    struct Row {
        std::int32_t opcode;
        std::intptr_t expected;
        int dispatched;
    };
    // dispatched is cumulative: the sample rate makes it 1, effIdle 2, and the last two rows leave
    // it at 2 because forwards() refuses them; 202 is the plug-in's own vendor version.
    const Row rows[] = {
        {effSetSampleRate, 77, 1}, // the instrument's answer replaces ours
        {effIdle, 1, 2},           // always 1, whatever the instrument said
        {effGetVendorVersion, 202, 2},
        {effProcessEvents, 1, 2},  // the host's MIDI goes to the receiver that drops it
    };
    for (const Row& row : rows) {
        EXPECT_EQ(plugin_.dispatcher({row.opcode, 0, 0, nullptr, 48000.0f}), row.expected) << row.opcode;
        EXPECT_EQ(instrument.dispatched, row.dispatched) << row.opcode;
    }
    // The effProcessEvents row reached receiveHostEvents once rather than dispatch.
    EXPECT_EQ(instrument.eventLists, 1);
}

// While another thread holds the instance lock exclusively, processReplacing does not wait: it
// writes silence, skips the instrument and counts one skipped block.
TEST_F(Plugin, AudioBlockIsSilentInsteadOfWaitingForTheLock)
{
    auto owned = std::make_unique<FakeInstrument>();
    FakeInstrument& instrument = *owned;
    plugin_.setInstrument(std::move(owned));
    std::vector<float> left(64, 1.0f), right(64, 1.0f);
    float* outputs[] = {left.data(), right.data()};

    plugin_.processReplacing(nullptr, outputs, 64);
    EXPECT_EQ(instrument.rendered, 1);
    EXPECT_EQ(left[0], 0.5f);

    // held tells this thread the guard is taken and release lets the switcher drop it, so the
    // second block runs only while the lock is held.
    std::atomic<bool> held{false}, release{false};
    std::thread switcher([&] {
        ExclusiveGuard guard(plugin_.instanceLock()); // an output switch in progress
        held = true;
        while (!release)
            std::this_thread::yield();
    });
    while (!held)
        std::this_thread::yield();
    plugin_.processReplacing(nullptr, outputs, 64);
    release = true;
    switcher.join();
    EXPECT_EQ(instrument.rendered, 1);
    // left[0] was 0.5 from the previous block, so 0.0 shows the plug-in itself cleared the output.
    EXPECT_EQ(left[0], 0.0f);
    EXPECT_EQ(plugin_.skippedBlocks(), 1);
}

TEST_F(Plugin, AudioBlockNeverAllocates)
{
    std::vector<float> left(512), right(512);
    float* outputs[] = {left.data(), right.data()};
    // Warm-up blocks outside the scopes, here and after setInstrument, so allocations on a first
    // call are not counted.
    plugin_.processReplacing(nullptr, outputs, 512); // without an instrument
    {
        test::NoAllocScope noAlloc("the process block without an instrument");
        plugin_.processReplacing(nullptr, outputs, 512);
        plugin_.process(nullptr, outputs, 512);
    }
    auto owned = std::make_unique<FakeInstrument>();
    const FakeInstrument& instrument = *owned;
    plugin_.setInstrument(std::move(owned));
    plugin_.processReplacing(nullptr, outputs, 512);
    {
        test::NoAllocScope noAlloc("the process block with an instrument");
        for (int i = 0; i < 8; ++i)
            plugin_.processReplacing(nullptr, outputs, 512);
    }
    // 9 is the warm-up block after setInstrument plus the 8 inside the scope.
    EXPECT_EQ(instrument.rendered, 9) << "every block reached the instrument";
}

TEST(EditorRect, StoredSizeIsCapped)
{
    struct Row {
        EditorSize size;
        std::int16_t right, bottom;
    };
    // 682×400 passes unchanged, 900×600 becomes 760×520 and -5×70000 becomes 0×520: width is kept
    // between 0 and 760, height at most 520.
    const Row rows[] = {{{682, 400}, 682, 400}, {{900, 600}, 760, 520}, {{-5, 70000}, 0, 520}};
    for (const Row& row : rows) {
        const ERect rect = editorRectFor(row.size);
        EXPECT_EQ(rect.right, row.right);
        EXPECT_EQ(rect.bottom, row.bottom);
        EXPECT_EQ(rect.top, 0);
        EXPECT_EQ(rect.left, 0);
    }
}

TEST(EditorRect, ComputedOnceForTheWholeProcess)
{
    ScriptedPrompter prompter;
    PtxPlugin first(&host, nullptr, prompter);
    first.setEditorSize({700, 300});
    ERect* rect = nullptr;
    // effEditGetRect writes an ERect pointer through ptr and answers 1; seen copies the values
    // before the second call.
    ASSERT_EQ(first.dispatcher({effEditGetRect, 0, 0, &rect, 0}), 1);
    const ERect seen = *rect;
    PtxPlugin second(&host, nullptr, prompter);
    second.setEditorSize({900, 600});
    ASSERT_EQ(second.dispatcher({effEditGetRect, 0, 0, &rect, 0}), 1);
    // The second instance asked for 900×600 yet reports the same rectangle as the first.
    EXPECT_EQ(rect->right, seen.right);
    EXPECT_EQ(rect->bottom, seen.bottom);
}

TEST(Entry, RefusedHostGetsTheMessageAndNull)
{
    ScriptedPrompter prompter;
    const std::vector<std::string> names = splitHostNames(kDefaultHostNames);
    // The default names refuse this path: null, exactly one message, and no current instance.
    EXPECT_EQ(pluginMain(&host, {"/usr/bin/cubase32.exe", names, prompter}), nullptr);
    ASSERT_EQ(prompter.shown().size(), 1u);
    EXPECT_EQ(prompter.shown()[0].text, "Sorry, Plektora requires Cubase to run properly!");
    EXPECT_EQ(PtxPlugin::current(), nullptr);

    AEffect* effect = pluginMain(&host, {"/x/MyCubase.exe", names, prompter});
    ASSERT_NE(effect, nullptr);
    // While open, current() is the instance behind the returned AEffect; effClose clears it.
    EXPECT_EQ(PtxPlugin::current(), AudioEffectX::from(effect));
    effect->dispatcher(effect, effClose, 0, 0, nullptr, 0);
    EXPECT_EQ(PtxPlugin::current(), nullptr);
}

} // namespace
} // namespace ptx
