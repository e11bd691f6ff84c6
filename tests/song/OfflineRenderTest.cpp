// The offline renderer plays what real-time playback plays: every example
// chart and 50 random charts (meters, chords, patterns with every stroke
// code, tempos and the Knobs that shape timing and the output) rendered
// offline and through the song engine's real-time player stepped in 1 ms
// periods give the same messages on the same ticks; the plug-in's export
// keeps the bytes it had when it was rendered on the recording context.

#include "chords/ChordSymbolParser.h"
#include "library/LibraryPaths.h"
#include "library/RhythmLibrary.h"
#include "platform/Prompter.h"
#include "realtime/MidiFileWalker.h"
#include "song/MidiExport.h"
#include "song/SongEngine.h"
#include "song/TextChartBuilder.h"
#include "tests/song/ReferenceRenders.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace ptx {
namespace {

namespace fs = std::filesystem;

// One channel message of the note track at its absolute tick. The defaulted `==` compares all four
// fields, so the same bytes on a different tick count as a difference.
struct Message {
    std::int64_t tick;
    std::uint8_t status, data1, data2;
    bool operator==(const Message&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Message& m)
{
    // Prints the tick in decimal and the three bytes in hex, then switches the stream back to
    // decimal so that later output on the same stream is not printed in hex.
    return out << m.tick << ": " << std::hex << int(m.status) << ' ' << int(m.data1) << ' ' << int(m.data2)
               << std::dec;
}

// The channel messages of the note track.
std::vector<Message> notesOf(const std::vector<std::uint8_t>& bytes)
{
    // A file that fails to parse is recorded as a non-fatal failure, and the walk still runs over
    // whatever `file` holds.
    MemoryByteStream in{std::span<const std::uint8_t>(bytes)};
    MidiFile file;
    EXPECT_TRUE(file.read(in).ok());
    std::vector<Message> out;
    MidiFileWalker walker(file);
    WalkedEvent e;
    // Only channel events on track index 1 are kept; every event on other tracks and every
    // non-channel event is dropped.
    while (walker.next(e))
        if (e.track == 1 && e.event.isChannel())
            out.push_back({e.tick, e.event.status, e.event.data1, e.event.data2});
    return out;
}

std::vector<std::uint8_t> offline(SongEngine& engine, const MidiExportForm& form)
{
    ByteArrayStream out;
    exportSongToMidi(engine, out, form);
    return out.bytes();
}

// The first difference, with the messages around it.
void expectSameMessages(const std::vector<Message>& offline, const std::vector<Message>& realTime)
{
    // Compares only up to the shorter length. After the loop, `i` is either the first unequal
    // message or the shorter size, for example when one list is a prefix of the other; both lists
    // equal in full is the only passing case.
    const std::size_t common = std::min(offline.size(), realTime.size());
    std::size_t i = 0;
    while (i < common && offline[i] == realTime[i])
        ++i;
    if (i == common && offline.size() == realTime.size())
        return;
    std::ostringstream around;
    // Shows three messages before the difference and three after it, for example 7..13 for `i` =
    // 10, or 0..4 for `i` = 1. A side that has no message at `k` prints "-".
    for (std::size_t k = i >= 3 ? i - 3 : 0; k < i + 4; ++k) {
        around << "\n  " << k << "  offline ";
        k < offline.size() ? around << offline[k] : around << "-";
        around << "  real time ";
        k < realTime.size() ? around << realTime[k] : around << "-";
    }
    ADD_FAILURE() << "first difference at message " << i << " of " << offline.size() << " / " << realTime.size()
                  << around.str();
}

// Both forms against their references.
void expectOfflineEqualsRealTime(SongEngine& engine)
{
    // The chart's tempo feeds both the offline file and the 1 ms period render, so that the ticks
    // of both sides are on the same scale.
    const std::int32_t bpm = songTempo(engine.chart());
    const std::vector<Message> played = notesOf(offline(engine, MidiExportForm{true, bpm, "x"}));
    // Requiring more than 20 messages keeps two empty or near-empty renders from passing just by
    // matching each other.
    EXPECT_GT(played.size(), 20u);
    expectSameMessages(played, notesOf(test::renderInPeriods(engine, bpm)));
    // The plug-in form is compared byte for byte with the block render, not just by its channel
    // messages.
    EXPECT_EQ(offline(engine, MidiExportForm::plugin()), test::renderInBlocks(engine));
}

// ---- the examples -----------------------------------------------------------------

std::vector<std::string> exampleCharts()
{
    std::vector<std::string> names;
    // Collects the stems of the `.txt` files in the examples directory. Sorting is needed because
    // `directory_iterator` gives no fixed order, and the sort makes the order of test parameters
    // the same on every run.
    for (const auto& entry : fs::directory_iterator(fs::path(PTX_SOURCE_DIR) / "examples"))
        if (entry.path().extension() == ".txt")
            names.push_back(entry.path().stem().string());
    std::sort(names.begin(), names.end());
    return names;
}

class ExampleRender : public ::testing::TestWithParam<std::string> {};

TEST_P(ExampleRender, OfflineEqualsRealTime)
{
    RhythmLibrary library;
    LibraryPathOptions paths;
    paths.factoryDir = PTX_FACTORY_DATA_DIR;
    // The user bank file lives in the test temp directory, so opening the library does not depend
    // on the machine's own user file.
    paths.userFile = (fs::path(PTX_TEST_TMP) / "offline-render-UserBanks.db").string();
    library.OpenLibrary(resolveLibraryPaths(paths));
    ScriptedPrompter prompter;
    SongEngine engine(&library, prompter);
    std::ifstream in(fs::path(PTX_SOURCE_DIR) / "examples" / (GetParam() + ".txt"));
    std::stringstream text;
    text << in.rdbuf();
    buildChart(TextChartParser{}.parse(text.str()), engine.chart(), library);
    expectOfflineEqualsRealTime(engine);
}

INSTANTIATE_TEST_SUITE_P(Examples, ExampleRender, ::testing::ValuesIn(exampleCharts()),
                         [](const auto& info) {
                             std::string name = info.param;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

// ---- random charts ----------------------------------------------------------------

struct RandomChart {
    // The seed comes from the test parameter, so with the same standard library each seed builds
    // the same chart again.
    explicit RandomChart(int seed) : rng(std::uint32_t(seed)) {}

    // Both ends are inclusive. For example, `chance(30)` is true for 30 of the 100 values in
    // 1..100.
    int between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng); }
    bool chance(int percent) { return between(1, 100) <= percent; }

    // Strokes of every code, lengths that end early, late or never, now
    // and then a pass-through or dropped controller, off the beat grid too.
    Pattern pattern()
    {
        static constexpr int kDivisions[] = {96, 240, 480};
        Pattern p;
        p.data.division = kDivisions[between(0, 2)];
        // A pattern spans one or two 4-quarter measures at its division, for example 240 × 4 × 2 =
        // 1920 ticks.
        const int measure = p.data.division * 4 * between(1, 2);
        const int count = between(2, 14);
        std::vector<int> times;
        for (int i = 0; i < count; ++i)
            times.push_back(chance(70) ? between(0, 15) * measure / 16 : between(0, measure - 1));
        std::sort(times.begin(), times.end());
        for (int t : times) {
            PatternEvent e;
            e.time = t;
            if (chance(8)) {
                e.kind = PatternEventKind::Controller;
                e.data1 = std::uint8_t(chance(50) ? 1 : 7); // modulation passes, volume is dropped
                e.data2 = std::uint8_t(between(0, 127));
            } else {
                e.data1 = std::uint8_t(between(0, 22));
                e.data2 = std::uint8_t(between(1, 127));
                e.length = chance(15) ? PatternEvent::kOpenLength : between(0, measure / 2);
            }
            p.data.events.push_back(e);
        }
        // `count` is at least 2, so `back()` always exists. The events were sorted, so the last
        // event is the latest one.
        p.data.endTime = p.data.events.back().time;
        p.computeLength();
        // With velocities in 1..127, an offset of ±30 can reach past both ends, for example 120 +
        // 30.
        p.velocityOffset = std::int16_t(between(-30, 30));
        return p;
    }

    void fill(SongEngine& engine)
    {
        static constexpr ChartMeter kMeters[] = {{4, 4, 4}, {3, 4, 3}, {6, 8, 6}, {2, 4, 2},
                                                 {12, 8, 4}, {5, 4, 5}, {4, 4, 8}, {7, 8, 7}};
        static constexpr const char* kChords[] = {"C",    "Am7", "Dm7",  "G7", "F/C", "E7",  "Bb",   "F#m7b5",
                                                  "N.C.", "D",   "Gsus4", "A9", "Ebmaj7", "B7#9", "C/G", "Em"};
        ChartData& chart = engine.chart();
        // Every chart edit below is made while this lock is held, as the other tests in this
        // document do.
        const auto lock = chart.lock();
        const int length = between(4, 16);
        chart.setSongLength(length);
        chart.setMeter(0, kMeters[between(0, 7)], -1);
        for (int changes = between(0, 2); changes > 0; --changes)
            chart.setMeter(between(1, length - 1), kMeters[between(0, 7)], -1);
        for (int m = 0; m < length; ++m)
            for (int slot = 0; slot < chart.divisionOf(m); ++slot)
                if ((m == 0 && slot == 0) || chance(30))
                    chart.setChord({std::int16_t(m), std::int16_t(slot)}, parseChordSymbol(kChords[between(0, 15)]));
        // Patterns are placed at measure 0 and then every 1 to 6 measures. Each entry's length of
        // 1 to 4 × 960 ticks overrides whatever `computeLength` gave.
        for (int m = 0; m < length; m += between(1, 6)) {
            Pattern p = pattern();
            p.length = between(1, 4) * 960;
            chart.setPattern({std::int16_t(m), 0}, p);
        }
        chart.settings().value = between(40, 300);
        KnobSet& knobs = engine.knobs();
        knobs.setValue(76, between(0, 200));  // push chord changes ahead
        knobs.setValue(14, between(-5, 5));   // transpose
        knobs.setValue(15, between(-20, 20)); // velocity offset
        knobs.setValue(16, between(0, 40));   // time shift
        knobs.setValue(17, chance(50) ? -1 : between(0, 127)); // program
        knobs.setValue(20, chance(50) ? -1 : between(0, 127)); // volume
        knobs.setValue(12, between(1, 16));  // output channel
    }

    std::mt19937 rng;
};

class RandomRender : public ::testing::TestWithParam<int> {};

TEST_P(RandomRender, OfflineEqualsRealTime)
{
    ScriptedPrompter prompter;
    // Built without a library: every pattern of the chart is set directly by `fill`.
    SongEngine engine(nullptr, prompter);
    RandomChart(GetParam()).fill(engine);
    expectOfflineEqualsRealTime(engine);
}

INSTANTIATE_TEST_SUITE_P(Seeds, RandomRender, ::testing::Range(0, 50));
} // namespace
} // namespace ptx
