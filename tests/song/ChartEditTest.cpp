// The chart's edits and the invariants every edit leaves behind: chords and
// their slots, deleting chords, pattern lengths, inserting and deleting
// measures, the song length, meters with chords and patterns placed by
// time, and part changes.

#include "ChartTestSupport.h"

#include "chords/ChordType.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <utility>
#include <vector>

namespace ptx::test {
namespace {

class ChartEdit : public ::testing::Test, protected ChartFixture {
protected:
    // The order of chords() is kept, so comparing vectors checks both where each chord sits and
    // the order of the entries.
    std::vector<ChartPosition> chordPositions() const
    {
        std::vector<ChartPosition> out;
        for (const ChordEntry& entry : chart.chords())
            out.push_back(entry.position);
        return out;
    }
    // Pairs each pattern's position with its stored length, which is the length after any cut or
    // stretch made by an edit.
    std::vector<std::pair<ChartPosition, std::int32_t>> patternSpans() const
    {
        std::vector<std::pair<ChartPosition, std::int32_t>> out;
        for (const PatternEntry& entry : chart.patterns())
            out.emplace_back(entry.position, entry.pattern.length);
        return out;
    }
};

using Spans = std::vector<std::pair<ChartPosition, std::int32_t>>;
using Positions = std::vector<ChartPosition>;

TEST_F(ChartEdit, SetChordRulesTheSlotsUpToTheNextChord)
{
    chart.setChord(at(4), chordOf(4)); // E
    chart.setChord(at(2, 2), chordOf(3)); // F, inserted before E
    // (2,1) comes before the new F chord, so the initial chord at (0,0), with root 0, still rules
    // it. The E at measure 4 then rules through (39,3).
    EXPECT_EQ(rootAt(chart, at(2, 1)), 0);
    EXPECT_EQ(rootAt(chart, at(3, 3)), 3);
    EXPECT_EQ(rootAt(chart, at(4, 0)), 4);
    EXPECT_EQ(rootAt(chart, at(39, 3)), 4);
    EXPECT_EQ(chart.nextChordAfter(at(3, 1))->position, at(4));
    EXPECT_EQ(chart.previousChordBefore(at(3, 1))->position, at(0));
    EXPECT_TRUE(chart.chordStartsAt(at(2, 2)));
    EXPECT_FALSE(chart.chordStartsAt(at(2, 3)));

    // Setting a chord where one already starts replaces that entry, so the entry count stays at
    // three.
    chart.setChord(at(2, 2), chordOf(5)); // in place
    EXPECT_EQ(chordPositions(), (Positions{at(0), at(2, 2), at(4)}));
    EXPECT_EQ(rootAt(chart, at(3, 0)), 5);
}

TEST_F(ChartEdit, BassOnlyChordIsKeptAsUserChord)
{
    // A bass-only chord is stored as a user chord that carries its own note list.
    chart.setChord(at(1), chordOf(2, kBassOnlyTypeIndex));
    const Chord& chord = chart.chordAt(at(1))->chord;
    EXPECT_TRUE(chord.isUser);
    EXPECT_EQ(chord.typeIndex, kBassOnlyTypeIndex);
    EXPECT_FALSE(chord.userNoteList().empty());
}

struct DeleteCase {
    const char* name;
    ChartPosition target;
    Positions positions; // chord entries after the delete
    // The value -1 is what rootAt gives for a position that is not in the song.
    int rootAtTarget;    // 7: no-chord
    bool changes;
};

TEST_F(ChartEdit, DeleteChordCases)
{
    // Each case starts from the chord at (0,0), E at (2,0) and a no-chord at (5,0). Deleting the
    // first chord leaves a no-chord in its place, because (0,0) must keep an entry. Deleting
    // inside a chord adds a no-chord at that slot. A slot already under a no-chord has nothing to
    // end.
    const DeleteCase cases[] = {
        {"first chord becomes a no-chord", at(0), {at(0), at(2), at(5)}, 7, true},
        {"a chord elsewhere goes, the one before continues", at(2), {at(0), at(5)}, 0, true},
        {"a slot inside a chord ends it with a no-chord", at(3, 1), {at(0), at(2), at(3, 1), at(5)}, 7, true},
        {"nothing to end after a no-chord", at(6, 1), {at(0), at(2), at(5)}, 7, false},
        {"an invalid position", at(99), {at(0), at(2), at(5)}, -1, false},
    };
    for (const DeleteCase& c : cases) {
        SCOPED_TRACE(c.name);
        chart.clear();
        chart.setChord(at(2), chordOf(4));
        chart.setChord(at(5), Chord{});
        const std::int32_t before = chart.changeCount();
        chart.deleteChord(c.target);
        EXPECT_EQ(chordPositions(), c.positions);
        EXPECT_EQ(rootAt(chart, c.target), c.rootAtTarget);
        // The change counter may move only when the entries really change.
        EXPECT_EQ(chart.changeCount() != before, c.changes);
    }
    chart.clear();
    // After the first delete, (0,0) holds a no-chord, so a second delete leaves the chart as it
    // is.
    chart.deleteChord(at(0));
    const std::int32_t before = chart.changeCount();
    chart.deleteChord(at(0));
    EXPECT_EQ(chart.changeCount(), before) << "a no-chord at (0, 0) stays as it is";
}

TEST_F(ChartEdit, PatternLengthIsCutAtTheNextEntry)
{
    chart.setPattern(at(0), patternOf(8 * 960));
    // The second pattern starts at tick 1920, so the first pattern's eight measures are cut to
    // 1920 ticks.
    chart.setPattern(at(2), patternOf(960));
    EXPECT_EQ(patternSpans(), (Spans{{at(0), 1920}, {at(2), 960}}));
    EXPECT_EQ(chart.patternIndexAt(1919), 0);
    EXPECT_EQ(chart.patternIndexAt(1920), 1);
    // 2880 = 1920 + 960 is the end of the second pattern, so nothing plays there.
    EXPECT_EQ(chart.patternAt(2880), nullptr) << "past the last pattern's length";
    chart.removePatternAt(at(2));
    // Removing the pattern that caused the cut does not give the first pattern its full length
    // back.
    EXPECT_EQ(chart.patternIndexAt(2000), -1) << "the cut length stays cut";
}

TEST_F(ChartEdit, InsertingMeasuresMovesChordsAndStretchesPatterns)
{
    chart.setChord(at(3), chordOf(4));
    chart.setChord(at(4), chordOf(5));
    chart.setPattern(at(0), patternOf(4 * 960)); // ends exactly at (4, 0)
    // Inserting two measures at 4 moves the chord at 4 to 6. The E at 3 rules across the new
    // measures, up to (5,3). A pattern that ends exactly at the insertion point is not stretched.
    chart.insertMeasures(4, 2);
    EXPECT_EQ(chart.songLength(), 42);
    EXPECT_EQ(chordPositions(), (Positions{at(0), at(3), at(6)}));
    EXPECT_EQ(rootAt(chart, at(5, 3)), 4);
    EXPECT_EQ(patternSpans(), (Spans{{at(0), 3840}}));

    chart.clear();
    chart.setPattern(at(2), patternOf(3 * 960));
    chart.setPattern(at(7), patternOf(960));
    // A pattern that spans measures 2 to 4 covers the insertion point and grows by two measures:
    // 2880 + 1920 = 4800. The pattern at 7 moves to 9 unchanged.
    chart.insertMeasures(4, 2);
    EXPECT_EQ(patternSpans(), (Spans{{at(2), 4800}, {at(9), 960}}));
}

TEST_F(ChartEdit, DeletingMeasuresKeepsPartsMetersAndCutsPatterns)
{
    chart.insertPartChange(0);
    chart.insertPartChange(7);
    chart.setMeter(6, {3, 4, 3}, -1);
    chart.setChord(at(6), chordOf(4));
    chart.setChord(at(8), chordOf(5));
    // Deleting measures 6 and 7 removes the chord at 6 and moves the chord at 8 to 6. The part
    // change at 7 moves back to 6, and the 3/4 meter carries on from the measure that now sits at
    // 6.
    chart.deleteMeasures(6, 2);
    EXPECT_EQ(chart.songLength(), 38);
    ASSERT_EQ(chart.partChanges().size(), 2u);
    EXPECT_EQ(chart.partChanges()[1].measure, 6);
    EXPECT_EQ(chart.meterOf(6), (ChartMeter{3, 4, 3})) << "the measures after the range keep their meter";
    EXPECT_EQ(chart.meterOf(5), ChartMeter{});
    EXPECT_EQ(chordPositions(), (Positions{at(0), at(6)}));

    struct PatternCase {
        ChartPosition start;
        std::int32_t length;
        Spans after;
    };
    // Each pattern is cut by however many of its measures lie in 6 and 7: measures 5 to 8 lose
    // two, measures 7 and 8 keep measure 8 and move it to 6, and measures 6 and 7 vanish entirely.
    // A pattern starting after the range only moves back two measures.
    const PatternCase cases[] = {
        {at(5), 4 * 960, {{at(5), 2 * 960}}},
        {at(7), 2 * 960, {{at(6), 960}}},
        {at(6), 2 * 960, {}},
        {at(5), 2 * 960, {{at(5), 960}}},
        {at(9), 960, {{at(7), 960}}},
    };
    for (const PatternCase& c : cases) {
        chart.clear();
        chart.setPattern(c.start, patternOf(c.length));
        chart.deleteMeasures(6, 2);
        EXPECT_EQ(patternSpans(), c.after) << "pattern from measure " << c.start.measure;
    }
}

TEST_F(ChartEdit, DeletingMeasuresNeverEmptiesTheSong)
{
    // Deleting every measure, and then deleting past the end, leaves one measure that still has a
    // chord at (0,0).
    chart.deleteMeasures(0, 40);
    EXPECT_EQ(chart.songLength(), 1);
    chart.deleteMeasures(0, 5);
    EXPECT_EQ(chart.songLength(), 1);
    EXPECT_NE(chart.chordAt(at(0)), nullptr);
}

TEST_F(ChartEdit, SongLengthCutsAndGrows)
{
    chart.setChord(at(20), chordOf(4));
    chart.setPattern(at(18), patternOf(4 * 960));
    chart.setCurrentTick(30 * 960);
    // Shortening to 20 measures drops the chord at measure 20. The pattern at 18 keeps its 3840
    // ticks even though it now runs past the end. The current position is pulled back into the
    // song.
    chart.setSongLength(20);
    EXPECT_EQ(chordPositions(), (Positions{at(0)}));
    EXPECT_EQ(patternSpans(), (Spans{{at(18), 3840}})) << "entries that start earlier keep their length";
    EXPECT_EQ(chart.currentPosition(), at(19));
    chart.setMeter(10, {3, 4, 3}, -1);
    // The new measures take the last meter, 3/4 from measure 10 on, and are ruled by the last
    // chord, root 0.
    chart.setSongLength(25);
    EXPECT_EQ(chart.meterOf(24), (ChartMeter{3, 4, 3}));
    EXPECT_EQ(rootAt(chart, at(24)), 0);
    // A length of zero is raised to one measure.
    chart.setSongLength(0);
    EXPECT_EQ(chart.songLength(), 1);
}

TEST_F(ChartEdit, SetMeterPlacesChordsAndPatternsByTime)
{
    chart.setChord(at(1), chordOf(4)); // tick 960
    chart.setPattern(at(2), patternOf(960));
    // In 3/4 a measure holds 720 ticks at 240 per quarter, so the chord at tick 960 = 720 + 240
    // lands on (1,1). The pattern at 1920 = 2*720 + 480 lands on (2,2). Replacing the meter at
    // measure 0 keeps a single meter change.
    chart.setMeter(0, {3, 4, 3}, -1);
    EXPECT_EQ(chordPositions(), (Positions{at(0), at(1, 1)}));
    EXPECT_EQ(rootAt(chart, at(0)), 0) << "the chord at (0, 0) was placed back, no placeholder";
    EXPECT_EQ(patternSpans(), (Spans{{at(2, 2), 960}}));
    EXPECT_EQ(chart.meterChanges().size(), 1u);

    chart.clear();
    chart.setChord(at(5, 1), chordOf(4));
    chart.setChord(at(6, 1), chordOf(5));
    // Eight slots of 120 ticks put the chord from (5,1), at tick 240 into the measure, on (5,2).
    // Measure 6 keeps the default meter, so the chord at (6,1) stays where it is.
    chart.setMeter(5, {4, 4, 8}, 1);
    EXPECT_EQ(chordPositions(), (Positions{at(0), at(5, 2), at(6, 1)}));
    EXPECT_EQ(chart.tickOf(at(5, 2), 240), 5 * 960 + 240) << "the chord keeps its time";
    EXPECT_EQ(chart.meterOf(6), ChartMeter{});
}

TEST_F(ChartEdit, SetMeterRefusesMetersWithoutTicksPerSlot)
{
    // Each meter here has a zero or negative part, more than 64 slots, or too fine a split, and
    // each one must throw.
    const ChartMeter bad[] = {{0, 4, 4}, {4, 0, 4}, {4, 4, 0}, {1, 64, 16}, {4, 4, 65}, {-3, 4, 4}};
    for (const ChartMeter& meter : bad)
        EXPECT_THROW(chart.setMeter(0, meter, -1), std::invalid_argument)
            << meter.beats << "/" << meter.beatValue << " division " << meter.division;
    // None of the refused meters may change measure 0.
    EXPECT_EQ(chart.meterOf(0), ChartMeter{});
}

TEST_F(ChartEdit, PlacingChordsByTimeDoublesAFullMeasure)
{
    chart.setMeter(0, {4, 4, 2}, -1);
    const std::vector<std::pair<Chord, std::int32_t>> chords{{chordOf(0), 0}, {chordOf(2), 240}, {chordOf(4), 300}};
    // The second and third chords fall inside a single half-measure slot, so only measure 3 is
    // doubled to four slots. Each chord then gets its own slot, in order.
    chart.placeChordsByTime(at(3), chords);
    EXPECT_EQ(chart.divisionOf(2), 2);
    EXPECT_EQ(chart.divisionOf(3), 4);
    EXPECT_EQ(chart.divisionOf(4), 2) << "the next measure gets its meter back";
    EXPECT_EQ(chordPositions(), (Positions{at(0), at(3, 0), at(3, 1), at(3, 2)}));
    EXPECT_EQ(rootAt(chart, at(3, 2)), 4);
}

TEST_F(ChartEdit, PlacingChordsDropsWhatNoGridCanHold)
{
    chart.setMeter(0, {4, 4, 16}, -1);
    const std::vector<std::pair<Chord, std::int32_t>> chords{{chordOf(1), 900}, {chordOf(2), 910}};
    // Both chords fall in the last sixteenth slot. The first one keeps that slot, the second is
    // dropped, and the division stays at 16.
    chart.placeChordsByTime(at(3), chords); // both near the last slot of measure 3
    EXPECT_EQ(chart.divisionOf(3), 16);
    EXPECT_EQ(chordPositions(), (Positions{at(0), at(3, 15)}));
    EXPECT_EQ(rootAt(chart, at(3, 15)), 1);
}

TEST_F(ChartEdit, PlacingPastTheEndGrowsTheSong)
{
    const std::vector<std::pair<Chord, std::int32_t>> chords{{chordOf(1), 0}, {chordOf(2), 3 * 960}};
    // The chord 3*960 ticks after measure 38 lands on measure 41, so the song grows to 42
    // measures.
    chart.placeChordsByTime(at(38), chords);
    EXPECT_EQ(chart.songLength(), 42);
    EXPECT_EQ(rootAt(chart, at(41)), 2);

    const std::vector<std::pair<Pattern, std::int32_t>> patterns{{patternOf(960), 0}, {patternOf(960), 10}, {patternOf(960), 50 * 960}};
    // The pattern at tick 10 snaps to (0,1), which cuts the first pattern to 240 ticks. The
    // pattern at 50*960 grows the song to 51 measures.
    chart.placePatternsByTime(patterns);
    EXPECT_EQ(patternSpans(), (Spans{{at(0), 240}, {at(0, 1), 960}, {at(50), 960}}));
    EXPECT_EQ(chart.songLength(), 51);
}

TEST_F(ChartEdit, PartChangesAndTheirStyle)
{
    EXPECT_EQ(chart.partLabelStyle(), 0);
    chart.insertPartChange(8);
    chart.setPartLabelStyle(1);
    // A part change inserted after the style is set takes style 1. A second change at measure 8 is
    // not added, and measure 40, past the song's end, is refused.
    chart.insertPartChange(2);
    chart.insertPartChange(8);
    chart.insertPartChange(40);
    ASSERT_EQ(chart.partChanges().size(), 2u);
    EXPECT_EQ(chart.partChanges()[0].measure, 2);
    EXPECT_EQ(chart.partChanges()[0].labelStyle, 1);
    chart.deletePartChange(2);
    EXPECT_EQ(chart.partChanges().size(), 1u);
}

TEST_F(ChartEdit, EveryEditCounts)
{
    std::int32_t last = chart.changeCount();
    // Each check requires the counter to have risen since the previous edit, then records the new
    // value for the next check.
    auto counted = [&](const char* what) {
        EXPECT_GT(chart.changeCount(), last) << what;
        last = chart.changeCount();
    };
    chart.setChord(at(1), chordOf(2));
    counted("setChord");
    chart.setPattern(at(1), patternOf(960));
    counted("setPattern");
    chart.insertMeasures(1, 1);
    counted("insertMeasures");
    chart.deleteMeasures(1, 1);
    counted("deleteMeasures");
    chart.setMeter(2, {3, 4, 3}, 2);
    counted("setMeter");
    chart.insertPartChange(3);
    counted("insertPartChange");
    chart.setStaffMeasures(0, 3);
    counted("setStaffMeasures");
    chart.clear();
    counted("clear");
}

} // namespace
} // namespace ptx::test
