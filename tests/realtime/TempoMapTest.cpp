// The tempo map: tick <-> millisecond conversion along tempo segments,
// cursors that survive a replaced map, and the bar offset.

#include "realtime/Meter.h"
#include "realtime/TempoMap.h"
#include "realtime/TempoMapBuilder.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using namespace ptx;

namespace {

// 120 bpm from tick 0, then 60 bpm from tick 960, at 480 ticks per quarter:
// tick 960 is 1000 ms, and each later quarter takes a second.
void setTwoTempos(TempoMap& map)
{
    const std::vector<TempoListEntry> list{{Tick{0}, 120000}, {Tick{960}, 60000}};
    map.replace(TempoMap::build(list, Tick{0}, 0, 480), 480);
}

} // namespace

TEST(TempoMap, ConvertsAlongTheSegments)
{
    TempoMap map;
    setTwoTempos(map);
    struct Case {
        int tick;
        int ms;
    };
    for (const Case c : {Case{0, 0}, {480, 500}, {479, 498}, {960, 1000}, {1440, 2000}, {1200, 1500}}) {
        EXPECT_EQ(map.tickToMillis(Tick{c.tick}), Millis{c.ms}) << "tick " << c.tick;
    }
    for (const Case c : {Case{0, 0}, {480, 500}, {960, 1000}, {1440, 2000}, {1200, 1500}, {1, 2}}) {
        EXPECT_EQ(map.millisToTick(Millis{c.ms}), Tick{c.tick}) << c.ms << " ms";
    }
}

TEST(TempoMap, WithoutATempoListOneSegmentStartsAtTheTickOffset)
{
    TempoMap map;
    map.replace(TempoMap::build({}, Tick{1920}, 120000, 480), 480);
    EXPECT_EQ(map.segmentCount(), 2u); // the segment and the closing entry
    EXPECT_EQ(map.tickToMillis(Tick{1920}), Millis{0});
    EXPECT_EQ(map.tickToMillis(Tick{2400}), Millis{500});
    EXPECT_EQ(map.segment(1).tick, kEndOfTime);
    EXPECT_EQ(map.segment(1).millis, kEndOfMillis);
    EXPECT_EQ(map.segment(1).tempo, 120000);
}

TEST(TempoMap, SegmentsAnswerTheExport)
{
    TempoMap map;
    setTwoTempos(map);
    EXPECT_EQ(map.segmentAt(1).tick, Tick{960});
    EXPECT_EQ(map.segmentAt(1).bpm, 60);
    EXPECT_EQ(map.segmentAt(99).tick, kEndOfTime); // clamped to the closing entry
    EXPECT_EQ(map.segmentIndexOf(Tick{959}), 0u);
    EXPECT_EQ(map.segmentIndexOf(Tick{960}), 1u);
}

TEST(TempoMap, CursorsFollowTheScanAndRestartAfterReplacement)
{
    TempoMap map;
    setTwoTempos(map);
    TempoMap::Cursor cursor;
    EXPECT_EQ(map.tickToMillis(Tick{1440}, cursor), Millis{2000});
    EXPECT_EQ(cursor.index, 1u);
    EXPECT_EQ(cursor.version, map.version());
    // Back before the cursor's segment: the scan starts over.
    EXPECT_EQ(map.tickToMillis(Tick{480}, cursor), Millis{500});
    EXPECT_EQ(cursor.index, 0u);
    EXPECT_EQ(map.millisToTick(Millis{2000}, cursor), Tick{1440});
    EXPECT_EQ(cursor.index, 1u);

    // A third segment from tick 1920 (240 bpm): the cursor moves on to it.
    const std::vector<TempoListEntry> three{{Tick{0}, 120000}, {Tick{960}, 60000}, {Tick{1920}, 240000}};
    map.replace(TempoMap::build(three, Tick{0}, 0, 480), 480);
    EXPECT_EQ(map.tickToMillis(Tick{2400}, cursor), Millis{3250});
    EXPECT_EQ(cursor.index, 2u);

    // A single 240 bpm segment replaces the map: the stale cursor (index 2,
    // past the new map's end) must not be used.
    map.replace(TempoMap::build({}, Tick{0}, 240000, 480), 480);
    EXPECT_NE(cursor.version, map.version());
    EXPECT_EQ(map.tickToMillis(Tick{1440}, cursor), Millis{750});
    EXPECT_EQ(cursor.index, 0u);
    EXPECT_EQ(map.millisToTick(Millis{750}, cursor), Tick{1440});
}

TEST(TempoMap, HostileTempoListsStillGiveMovingTime)
{
    // A zero tempo is clamped (time keeps moving), an entry before its
    // predecessor is moved to it, and the resolution is clamped too.
    const std::vector<TempoListEntry> list{{Tick{0}, 0}, {Tick{960}, 120000}, {Tick{480}, -5}};
    TempoMap map;
    map.replace(TempoMap::build(list, Tick{0}, 0, 0), 0);
    EXPECT_GT(map.tickToMillis(Tick{100}), Millis{0});
    for (std::size_t i = 1; i < map.segmentCount(); ++i)
        EXPECT_LE(map.segment(i - 1).tick, map.segment(i).tick);
    EXPECT_GE(map.ticksPerQuarter(), 24);
}

TEST(TempoMap, BarOffsetGivesTheTickOffsetOfTheMeter)
{
    struct Case {
        Meter meter;
        int bars;
        int ticks;
    };
    const Case cases[] = {
        {{4, 4}, 1, 1920}, {{6, 8}, 1, 1440}, {{3, 4}, 2, 2880}, {{4, 4}, 0, 0}, {{0, 0}, 1, 1920},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(tickOffset(c.bars, c.meter, 480), Tick{c.ticks})
            << int(c.meter.numerator) << "/" << int(c.meter.denominator) << " x" << c.bars;
    }
}

// A reader keeps converting with one cursor while the map is replaced under
// it; every answer must come from one of the two maps, never from a cursor
// into a freed array (AddressSanitizer, ThreadSanitizer).
TEST(ThreadedTempoMap, ReadersWithCursorsSurviveReplacements)
{
    TempoMap map;
    const auto slow = TempoMap::build(std::vector<TempoListEntry>{{Tick{0}, 60000}, {Tick{480}, 120000}}, Tick{0}, 0, 480);
    const auto fast = TempoMap::build({}, Tick{0}, 240000, 480);
    map.replace(fast, 480);
    std::atomic<bool> done{false};
    std::thread writer([&] {
        for (int i = 0; i < 2000; ++i)
            map.replace(i % 2 ? slow : fast, 480);
        done = true;
    });
    int bad = 0;
    TempoMap::Cursor cursor;
    while (!done) {
        const Millis ms = map.tickToMillis(Tick{960}, cursor);
        bad += ms != Millis{1500} && ms != Millis{500}; // slow: 1000 + 500; fast: 500
    }
    writer.join();
    EXPECT_EQ(bad, 0);
}

namespace {

// 2000 segments of one quarter (480 ticks) each, 60 bpm and 120 bpm in
// turn: every pair of quarters takes 1500 ms. The oracle below is that
// arithmetic, independent of the map.
TempoMap& alternatingMap(TempoMap& map)
{
    std::vector<TempoListEntry> list;
    for (int i = 0; i < 2000; ++i)
        list.push_back({Tick{i * 480}, i % 2 == 0 ? 60000 : 120000});
    map.replace(TempoMap::build(list, Tick{0}, 0, 480), 480);
    return map;
}

std::int32_t alternatingMillis(std::int32_t tick)
{
    const std::int32_t pair = tick / 960, into = tick % 960;
    return pair * 1500 + (into < 480 ? into * 1000 / 480 : 1000 + (into - 480) * 500 / 480);
}

} // namespace

// The segment of a tick is found by bisection among thousands, with or
// without a cursor, walking forward or jumping back.
TEST(TempoMap, FindsTheSegmentAmongThousandsInAnyOrder)
{
    TempoMap map;
    alternatingMap(map);
    for (const int tick : {0, 1, 479, 480, 481, 959, 960, 12345, 959999, 960000, 1000000}) {
        // The last segment (120 bpm from tick 959520) goes on past the list.
        const std::int32_t expected = tick < 960000 ? alternatingMillis(tick) : 1499500 + (tick - 959520) * 500 / 480;
        EXPECT_EQ(map.tickToMillis(Tick{tick}), Millis{expected}) << "tick " << tick;
    }
    TempoMap::Cursor forward;
    for (int tick = 0; tick < 960000; tick += 37)
        ASSERT_EQ(map.tickToMillis(Tick{tick}, forward), Millis{alternatingMillis(tick)}) << "tick " << tick;
    TempoMap::Cursor jumping;
    for (const int tick : {900000, 10, 500000, 499999, 480, 959999})
        EXPECT_EQ(map.tickToMillis(Tick{tick}, jumping), Millis{alternatingMillis(tick)}) << "tick " << tick;
    TempoMap::Cursor back;
    for (int pair = 999; pair >= 0; pair -= 3) {
        EXPECT_EQ(map.millisToTick(Millis{pair * 1500}, back), Tick{pair * 960});
        EXPECT_EQ(map.millisToTick(Millis{pair * 1500 + 1000}, back), Tick{pair * 960 + 480});
    }
    EXPECT_EQ(map.segmentIndexOf(Tick{480 * 1234 + 5}), 1234u);
}

// The host link's builder: what the real-time side publishes reaches the
// map on the builder's thread; a burst builds the newest; publishing a
// list within the reserve never allocates.
TEST(TempoMapBuilder, PublishedRequestsReachTheMapWithoutAllocating)
{
    TempoMap map;
    TempoMapBuilder builder(map, 64);
    auto publish = [&](std::int32_t tempo, int entries) {
        TempoMapBuilder::Request& r = builder.draft();
        r.list.clear();
        for (int i = 0; i < entries; ++i)
            r.list.push_back({Tick{i * 480}, tempo});
        r.tickOffset = Tick{0};
        r.hostTempo = tempo;
        r.ticksPerQuarter = 480;
        builder.publish();
    };
    {
        test::NoAllocScope noAlloc("publish");
        publish(60000, 0);
        for (int i = 1; i <= 200; ++i)
            publish(60000 + i * 100, 50);
        EXPECT_EQ(noAlloc.allocations(), 0);
    }
    builder.settle();
    EXPECT_GE(builder.built(), 1u);
    EXPECT_LE(builder.built(), 201u);
    // The last one: 80 bpm, 750 ms a quarter, in all 51 segments.
    EXPECT_EQ(map.tickToMillis(Tick{480}), Millis{750});
    EXPECT_EQ(map.segmentCount(), 51u);
    publish(120000, 0);
    builder.settle();
    EXPECT_EQ(map.tickToMillis(Tick{480}), Millis{500});
}
