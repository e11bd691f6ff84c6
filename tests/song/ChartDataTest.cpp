// The chart's grid and lookups: a cleared chart, positions and ticks under
// meter changes, beat slots, staffs, the current position and its listener,
// and the real-time lookups proven allocation-free.

#include "ChartTestSupport.h"

#include "song/ChartGrid.h"

#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace ptx::test {
namespace {

// ChartFixture is mixed in so that each test works on the fixture's chart without qualifying its
// members.
class ChartGrid : public ::testing::Test, protected ChartFixture {};

// A cleared chart holds a single chord at (0,0) that rules every slot to the end, so (39,3) still
// finds it. Forty measures in staffs of four put staff 9 at measure 36.
TEST_F(ChartGrid, ClearedChartPlaysCMajorOverFortyMeasuresInTenStaffs)
{
    EXPECT_EQ(chart.songLength(), 40);
    ASSERT_EQ(chart.chords().size(), 1u);
    const ChordEntry* first = chart.chordAt(at(39, 3));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->position, at(0));
    EXPECT_EQ(first->chord.root.letter, 0);
    EXPECT_EQ(first->chord.typeIndex, 0);
    EXPECT_FALSE(first->chord.isUser);
    EXPECT_GT(first->chord.voicing.voiceCount, 0) << "the chord is voiced";
    // Only (0,0) holds an entry, so a slot inside the chord is neither a chord nor a no-chord.
    EXPECT_FALSE(chart.isChordOrNoChordAt(at(5, 2)));
    ASSERT_EQ(chart.meterChanges().size(), 1u);
    EXPECT_EQ(chart.meterOf(0), ChartMeter{});
    ASSERT_EQ(chart.staffs().size(), 10u);
    EXPECT_EQ(chart.firstMeasureOfStaff(9), 36);
    EXPECT_EQ(chart.staffs().back().measuresInEffect, 4);
}

TEST_F(ChartGrid, InvalidPositionsHaveNoChord)
{
    // Measure 40 is one past the last measure, and slot 4 is one past the four default slots. The
    // chart reports each of these positions as a chord-or-no-chord slot even though none of them
    // holds a chord.
    for (ChartPosition p : {at(-1), at(40), at(0, 4), at(3, -1)}) {
        EXPECT_FALSE(chart.isValid(p));
        EXPECT_EQ(chart.chordAt(p), nullptr);
        EXPECT_EQ(chart.nextChordAfter(p), nullptr);
        EXPECT_TRUE(chart.isChordOrNoChordAt(p));
    }
}

struct TickCase {
    const char* name;
    // -1 keeps every measure in the default 4/4.
    int threeFourFrom; // measure where 3/4 in three starts, -1 none
    ChartPosition position;
    std::int32_t tpq;
    std::int32_t tick;
    // The remainder is added to the tick before converting back, so positionOf must return it
    // unchanged beside the position.
    std::int32_t remainder; // positionOf(tick + remainder) gives the position back with it
};

TEST_F(ChartGrid, PositionsAndTicksConvertBothWays)
{
    // With 240 ticks per quarter, 4/4 gives 960 ticks a measure and 240 a slot, so (2,3) = 2*960 +
    // 3*240 = 2640. With 3/4 from measure 4, the three 720-tick measures after 3840 put (5,1) at
    // 3840 + 720 + 240 = 4800. Measure 45 lies past the 40-measure song and is still converted,
    // using the last meter.
    const TickCase cases[] = {
        {"4/4 (2,3)", -1, at(2, 3), 240, 2640, 1},
        {"4/4 host resolution", -1, at(2, 3), 960, 10560, 5},
        {"3/4 from 4: (5,1)", 4, at(5, 1), 240, 4800, 0},
        {"3/4 from 4: before it", 4, at(3, 2), 240, 3360, 239},
        {"past the song's end", -1, at(45, 1), 240, 43440, 0},
    };
    for (const TickCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Clearing before each case stops one case's meter change from leaking into the next.
        chart.clear();
        if (c.threeFourFrom >= 0)
            chart.setMeter(c.threeFourFrom, {3, 4, 3}, -1);
        EXPECT_EQ(chart.tickOf(c.position, c.tpq), c.tick);
        const PositionAndRemainder back = chart.positionOf(c.tick + c.remainder, c.tpq);
        EXPECT_EQ(back.position, c.position);
        EXPECT_EQ(back.remainder, c.remainder);
    }
}

// A cursor that remembers its meter change answers like a fresh look-up,
// walked forward through the song and back again.
TEST_F(ChartGrid, ACursorRemembersItsMeterAndStillAgrees)
{
    chart.setMeter(3, {3, 4, 3}, -1);
    chart.setMeter(7, {6, 8, 2}, -1);
    chart.setMeter(9, {5, 4, 5}, -1);
    // The lock is held while the cursor keeps the meter-change list it was given.
    const auto lock = chart.lock();
    ChartGridCursor cursor(chart.meterChanges(), 240);
    std::vector<ChartPosition> walk;
    for (int m = 0; m < 14; ++m)
        for (int slot = 0; slot < chart.divisionOf(m); ++slot)
            walk.push_back(at(m, slot));
    // Appending the walk reversed makes the cursor move backward across every meter change as well
    // as forward.
    std::vector<ChartPosition> back(walk.rbegin(), walk.rend());
    walk.insert(walk.end(), back.begin(), back.end());
    for (const ChartPosition p : walk) {
        const std::int32_t tick = chart.tickOf(p, 240);
        ASSERT_EQ(cursor.tickOf(p), tick) << p.measure << "." << p.slot;
        // Adding 7 lands inside the slot, so the cursor's position lookup is compared off the slot
        // boundaries too.
        ASSERT_EQ(cursor.positionOf(tick + 7).position, chart.positionOf(tick + 7, 240).position);
    }
}

TEST_F(ChartGrid, NegativeTicksAndOddResolutionsStaySafe)
{
    // A negative tick resolves to the song's first slot.
    EXPECT_EQ(chart.positionOf(-500, 240).position, at(0));
    // A zero, negative or tiny resolution must still yield at least one tick per slot and per
    // beat. The positionOf call only has to return.
    for (std::int32_t tpq : {0, -7, 1}) {
        EXPECT_GE(chart.ticksPerSlot(0, tpq), 1);
        EXPECT_GE(chart.ticksPerBeat(0, tpq), 1);
        (void)chart.positionOf(12345, tpq);
    }
    // A measure that does not split evenly: the rest belongs to the last slot.
    chart.setMeter(0, {5, 8, 3}, -1); // 600 ticks, slots of 200
    // 599 = 2*200 + 199: the last tick of the measure is the final slot with a remainder of 199.
    EXPECT_EQ(chart.positionOf(599, 240).position, at(0, 2));
    EXPECT_EQ(chart.positionOf(599, 240).remainder, 199);
    EXPECT_EQ(chart.positionOf(600, 240).position, at(1, 0));
}

TEST_F(ChartGrid, BeatSlots)
{
    // Eight slots over four beats make every second slot a beat, so slots 0, 2, 4 and 6 are beats
    // and slot 1 is not.
    chart.setMeter(0, {4, 4, 8}, 1);
    chart.setMeter(1, {4, 4, 3}, 1);
    EXPECT_TRUE(chart.isBeatSlot(at(0, 0)));
    EXPECT_FALSE(chart.isBeatSlot(at(0, 1)));
    EXPECT_TRUE(chart.isBeatSlot(at(0, 6)));
    EXPECT_TRUE(chart.isBeatSlot(at(1, 1))) << "fewer slots than beats: every slot";
    // Measure 2 is back at four slots, so the three-slot meter set at measure 1 ends there.
    EXPECT_EQ(chart.divisionOf(2), 4);
    EXPECT_EQ(chart.divisionOf(500), 4) << "past the end: the last measure's meter";
}

TEST_F(ChartGrid, StaffLayoutCoversTheSong)
{
    // Staff 0 keeps 4 measures and staff 1 takes 6, so staff 2 starts at measure 10. The remaining
    // 30 measures make seven staffs of 4 plus a last staff of 2.
    chart.setStaffMeasures(1, 6);
    ASSERT_GE(chart.staffs().size(), 2u);
    EXPECT_EQ(chart.firstMeasureOfStaff(2), 10);
    EXPECT_EQ(chart.staffs().size(), 10u) << "the staffs after the changed one keep their 4 measures; the last is cut to 2";

    // Forty measures in staffs of 8 make five staffs.
    chart.setStaffMeasuresToEnd(0, 8);
    EXPECT_EQ(chart.staffs().size(), 5u);
    for (const Staff& staff : chart.staffs())
        EXPECT_EQ(staff.measuresInEffect, 8);

    // At 37 measures the last staff covers only 37 - 32 = 5 measures, while its chosen count stays
    // 8.
    chart.setSongLength(37);
    EXPECT_EQ(chart.staffs().back().measuresInEffect, 5);
    EXPECT_EQ(chart.staffs().back().measuresChosen, 8);
}

struct RecordingListener : ChartListener {
    std::vector<ChartPosition> heard;
    void currentPositionChanged(ChartPosition p) noexcept override { heard.push_back(p); }
};

TEST_F(ChartGrid, CurrentPositionFollowsTicksAndSnapsAtTheEnd)
{
    chart.setChord(at(2, 0), chordOf(4));
    RecordingListener listener;
    chart.setListener(&listener);

    // At 240 ticks per quarter, 2640 is (2,3). The ruling chord at (2,0) starts at 2*960 = 1920.
    chart.setCurrentTick(2640);
    EXPECT_EQ(chart.currentPosition(), at(2, 3));
    EXPECT_EQ(chart.currentChordTick(), 1920);
    // 2700 still falls inside (2,3), so it adds nothing to the listener's record. The far tick
    // snaps to the last slot, (39,3).
    chart.setCurrentTick(2700);
    chart.setCurrentTick(1000000);
    EXPECT_EQ(chart.currentPosition(), at(39, 3));
    EXPECT_EQ(listener.heard, (std::vector<ChartPosition>{at(2, 3), at(39, 3)}));
    // Detaching the listener leaves the chart without a pointer to the local object once the test
    // body ends.
    chart.setListener(nullptr);
}

TEST_F(ChartGrid, RealTimeLookupsNeitherAllocateNorWaitForAnotherThread)
{
    chart.setChord(at(3, 2), chordOf(4));
    chart.setPattern(at(1), patternOf(960 * 4));
    {
        NoAllocScope noAlloc("chart lookups");
        // Taking the lock with tryLock means this thread never waits for another one. The lookups
        // below run under the guard.
        auto guard = chart.tryLock();
        ASSERT_TRUE(guard.owns_lock());
        std::int32_t sum = 0;
        for (int t = 0; t < 40 * 960; t += 120) {
            const PositionAndRemainder p = chart.positionOf(t, 960);
            sum += chart.tickOf(p.position, 960) + chart.ticksPerSlot(p.position.measure, 960);
            sum += chart.chordAt(p.position) != nullptr;
            sum += chart.patternIndexAt(t) + (chart.patternAt(t) != nullptr);
            sum += chart.isChordOrNoChordAt(p.position) + chart.isBeatSlot(p.position);
            sum += chart.nextChordAfter(p.position) != nullptr;
        }
        sum += chart.currentChordTick() + chart.divisionOf(3) + chart.songLength();
        // Summing every result keeps each lookup's answer in use.
        EXPECT_NE(sum, 0);
    }
    auto held = chart.lock();
    bool otherGotIt = true;
    // While this thread holds the lock, another thread's tryLock must fail straight away instead
    // of waiting.
    std::thread([&] { otherGotIt = chart.tryLock().owns_lock(); }).join();
    EXPECT_FALSE(otherGotIt);
}

} // namespace
} // namespace ptx::test
