// The pattern track: entries walked in a loop and cut at their length, notes
// cut at the entry's end, velocity offsets kept in 1..127, the output's
// controllers dropped, announcements at each entry, windows of any size
// rendering the same events, and a full queue resumed without loss.

#include "song/PatternTrackRenderer.h"

#include "knobs/KnobSet.h"
#include "song/ChartData.h"
#include "tests/realtime/RtFakes.h"
#include "tests/song/EngineRig.h"

#include <gtest/gtest.h>

namespace ptx {
namespace {

using test::makePattern;
using test::patternEvent;
using test::strokeNote;

// A delivered message flattened to ints, so that whole lists compare with `==` in the
// expectations.
struct Queued {
    int tick;
    int status;
    int data1;
    int data2;
    bool operator==(const Queued&) const = default;
};

// Renders into a real instrument context at 240 per quarter and lets it
// deliver everything to a recording stage.
class RendererTest : public ::testing::Test {
protected:
    // The tempo is set before the context is opened and started; rendering into it comes only
    // after `start`.
    RendererTest()
        : context(map, sink, tunables())
    {
        test::setTempo120(map, 240);
        context.open(source, stage);
        context.start();
    }

    static RtTunables tunables()
    {
        RtTunables t;
        // A queue of 4000 holds every render these tests make, unlike the 6-entry queue in the
        // last test.
        t.instrumentQueue = 4000;
        return t;
    }

    // Each call takes the chart lock and renders one inclusive window at 240 ticks per quarter,
    // with `offset` as the time shift.
    RenderResult render(Tick from, Tick to, Tick offset = Tick{0})
    {
        const auto lock = chart.lock();
        return renderChartTrack(chart, context, RenderWindow{from, to, offset, 240});
    }

    std::vector<Queued> delivered()
    {
        // Advancing to tick 200000, past anything rendered here, makes the context deliver all it
        // has queued. The stage keeps every earlier delivery unless the test clears it.
        context.advanceToTick(Tick{200000}, false);
        std::vector<Queued> out;
        for (const auto& d : stage.delivered.items())
            out.push_back({d.event.tick.value, d.event.message.status, d.event.message.data1, d.event.message.data2});
        return out;
    }

    void setPattern(ChartPosition p, const Pattern& pattern)
    {
        const auto lock = chart.lock();
        chart.setPattern(p, pattern);
    }

    KnobSet knobs;
    ChartData chart{knobs};
    TempoMap map;
    test::CaptureSink sink;
    test::TestSource source;
    test::RecordingPlayer stage;
    VstiContext context;
};

TEST_F(RendererTest, OneMeasurePatternLoopsForItsEntryAndCutsTheLastNote)
{
    // Four measures of a one-measure pattern; the last stroke is long.
    auto pattern = makePattern({strokeNote(0, 17), strokeNote(240, 18), strokeNote(480, 17),
                                strokeNote(720, 18, 100, 600)},
                               4 * 960);
    setPattern({0, 0}, pattern);
    const RenderResult r = render(Tick{0}, Tick{20000});
    EXPECT_TRUE(r.trackEnded);
    // The track ends at the entry's length, 4 × 960 = 3840, rather than at the last stroke.
    EXPECT_EQ(r.trackEnd, Tick{3840});

    int ons = 0, lastOff = 0;
    for (const Queued& q : delivered()) {
        if ((q.status & 0xF0) == 0x90) {
            EXPECT_EQ(q.tick % 240, 0);
            EXPECT_LT(q.tick, 3840);
            ++ons;
        } else {
            lastOff = std::max(lastOff, q.tick);
        }
    }
    EXPECT_EQ(ons, 16);
    EXPECT_EQ(lastOff, 3840); // 3600 + 600 cut at the entry's end
}

TEST_F(RendererTest, AnyWindowSizeRendersTheSameEvents)
{
    setPattern({0, 0}, makePattern({strokeNote(0, 17), strokeNote(120, 8), strokeNote(600, 18)}, 3 * 960));
    setPattern({4, 0}, makePattern({strokeNote(0, 9), strokeNote(360, 17)}));
    render(Tick{0}, Tick{10000});
    const auto whole = delivered();
    ASSERT_FALSE(whole.empty());

    // The windows are inclusive and back to back, so each round covers ticks 0..10000 with no gap
    // and no overlap. The block sizes 959 and 961 split windows just off the 960-tick measure.
    for (int block : {1, 7, 120, 959, 961}) {
        // Clears earlier deliveries so that each round is compared on its own.
        stage.delivered.clear();
        for (int from = 0; from <= 10000; from += block)
            render(Tick{from}, Tick{from + block - 1});
        EXPECT_EQ(delivered(), whole) << "block " << block;
    }
}

TEST_F(RendererTest, VelocityOffsetIsLimitedToOneTo127)
{
    struct Case {
        int velocity, offset, expected;
    };
    // 120 + 20 = 140 is held at 127, and 10 − 20 = −10 is raised to 1. A velocity of 0 with no
    // offset also becomes 1, and 90 + 5 = 95 passes unchanged.
    for (const Case c : {Case{120, 20, 127}, Case{10, -20, 1}, Case{0, 0, 1}, Case{90, 5, 95}}) {
        auto pattern = makePattern({strokeNote(0, 17, c.velocity)});
        pattern.velocityOffset = std::int16_t(c.offset);
        setPattern({0, 0}, pattern);
        stage.delivered.clear();
        render(Tick{0}, Tick{10});
        const auto got = delivered();
        ASSERT_FALSE(got.empty());
        EXPECT_EQ(got.front().data2, c.expected) << c.velocity << " + " << c.offset;
    }
}

TEST_F(RendererTest, OutputControllersAndProgramChangesNeverLeaveAPattern)
{
    std::vector<PatternEvent> events;
    for (int controller : {0, 7, 10, 32, 39, 42, 91, 93, 1, 64})
        events.push_back(patternEvent(0, PatternEventKind::Controller, controller, 50));
    events.push_back(patternEvent(0, PatternEventKind::Program, 5));
    events.push_back(patternEvent(0, PatternEventKind::PitchBend, 0, 70));
    events.push_back(patternEvent(0, PatternEventKind::ChannelPressure, 40));
    events.push_back(strokeNote(0, 17));
    setPattern({0, 0}, makePattern(events));
    render(Tick{0}, Tick{100});

    std::vector<int> controllers;
    int bends = 0, pressures = 0, programs = 0;
    for (const Queued& q : delivered()) {
        switch (q.status & 0xF0) {
        case 0xB0: controllers.push_back(q.data1); break;
        case 0xE0: ++bends; break;
        case 0xD0: ++pressures; break;
        case 0xC0: ++programs; break;
        }
    }
    // Of the ten controllers in the pattern, only 1 and 64 are delivered.
    EXPECT_EQ(controllers, (std::vector<int>{1, 64}));
    EXPECT_EQ(bends, 1);
    EXPECT_EQ(pressures, 1);
    EXPECT_EQ(programs, 0);
}

TEST_F(RendererTest, EachEntryIsAnnouncedAtItsStartWithItsIndex)
{
    setPattern({0, 0}, makePattern({strokeNote(0, 17)}));
    setPattern({2, 0}, makePattern({}, 960)); // no events: skipped, not announced
    setPattern({3, 0}, makePattern({strokeNote(0, 17)}));
    render(Tick{0}, Tick{5000}, Tick{10});
    delivered();
    // Entries are numbered in chart order: measure 0 is 0, the empty entry at measure 2 is 1, and
    // measure 3 is 2. Index 1 is not announced.
    EXPECT_EQ(source.items.items(), (std::vector<std::uint32_t>{patternAnnouncement(0), patternAnnouncement(2)}));
    // The time shift moves the strokes too.
    EXPECT_EQ(stage.delivered.items().front().event.tick, Tick{10});
}

TEST_F(RendererTest, AFullQueueStopsTheWindowAndTheNextOneGoesOn)
{
    RtTunables small;
    small.instrumentQueue = 6; // three notes
    test::RecordingPlayer tinyStage; // outlives the context, which tells it of the stop
    VstiContext tiny(map, sink, small);
    tiny.open(source, tinyStage);
    tiny.start();
    setPattern({0, 0}, test::quarterStrums(2 * 960));

    std::vector<int> ticks;
    Tick from{0};
    // Each window stops where the small queue fills, and `r.reached` tells how far it got.
    // Advancing to that tick delivers the queue and frees it, and the next window starts one tick
    // later. The cap of 20 rounds ends the loop if a window never gets further.
    for (int round = 0; round < 20 && from <= Tick{2000}; ++round) {
        RenderResult r;
        {
            const auto lock = chart.lock();
            r = renderChartTrack(chart, tiny, RenderWindow{from, Tick{2000}, Tick{0}, 240});
        }
        tiny.advanceToTick(r.reached, false);
        from = r.reached + Tick{1};
    }
    tiny.advanceToTick(Tick{5000}, false);
    for (const auto& d : tinyStage.delivered.items())
        if (d.event.message.isNoteOn())
            ticks.push_back(d.event.tick.value);
    // Eight quarters fit in 2 × 960 ticks at 240 per quarter. Each one sounds exactly once even
    // though the queue filled.
    EXPECT_EQ(ticks, (std::vector<int>{0, 240, 480, 720, 960, 1200, 1440, 1680}));
}

} // namespace
} // namespace ptx
