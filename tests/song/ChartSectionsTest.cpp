// The chart section and the pattern track: written and read back to the
// same bytes, the older layouts (version 12 staffs, no pattern track before
// 9), duplicate changes, meters no chart can hold, references without a
// library, and damaged streams of every kind leaving a consistent chart.

#include "ChartTestSupport.h"

#include "chords/ChordType.h"
#include "library/RhythmLibrary.h"
#include "platform/ByteStreams.h"

#include <gtest/gtest.h>

#include <limits>
#include <random>
#include <vector>

namespace ptx::test {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A song-only pattern with two strokes, at ticks 0 and 240, in 4/4 at 240 ticks per quarter.
Pattern groove(const char* name)
{
    const std::vector<PatternEvent> strokes{{0, PatternEventKind::Note, 0, 17, 100, 120},
                                            {240, PatternEventKind::Note, 0, 18, 100, 120}};
    Pattern pattern;
    // The bytes come from the encoder and are decoded back, so the pattern holds what
    // PatternData::decode makes of them.
    pattern.data = PatternData::decode(PatternData::encode(name, "", {4, 4}, 240, strokes));
    pattern.computeLength();
    return pattern;
}

// A library pattern whose row this machine lacks: written by reference.
Pattern missingReference(std::int32_t id)
{
    Pattern pattern;
    pattern.setId(id);
    pattern.patternName = kMissingPatternName;
    pattern.missingFromLibrary = true;
    pattern.computeLength();
    return pattern;
}

class ChartSections : public ::testing::Test, protected ChartFixture {
protected:
    // Puts something of each kind the two sections keep on the chart: a chord carried past its
    // measure, a bass-only chord, an empty chord, a meter change, two part changes, a staff size,
    // a found, a missing and an off-beat pattern entry, and the settings.
    void fillChart(ChartData& c)
    {
        c.setChord(at(2, 2), chordOf(4, 1));
        c.setChord(at(5), chordOf(2, kBassOnlyTypeIndex));
        c.setChord(at(7), Chord{});
        c.setMeter(8, {3, 4, 3}, 4);
        c.insertPartChange(0);
        c.insertPartChange(4);
        c.setPartLabelStyle(1);
        c.setStaffMeasures(0, 6);
        c.setPattern(at(0), groove("Funk"));
        c.setPattern(at(4), missingReference(123));
        c.setPattern(at(9, 1), groove("Rock"));
        c.settings() = {7, "Title", "Notes"};
    }
    // The chart section is written before the pattern track, which is the order read consumes them
    // in.
    static Bytes write(const ChartData& c)
    {
        ByteArrayStream out;
        c.writeChartSection(out);
        c.writePatternTrack(out);
        return out.bytes();
    }
    static PatternTrackLoad read(ChartData& c, const Bytes& bytes, RhythmLibrary* library = nullptr)
    {
        ByteArrayStream in(bytes);
        c.readChartSection(in);
        return c.readPatternTrack(in, library);
    }
    // The invariants a chart keeps whatever it read.
    static void expectConsistent(const ChartData& c)
    {
        ASSERT_GE(c.songLength(), 1);
        const ChordEntry* first = c.chordAt(at(0));
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(first->position, at(0));
        ASSERT_FALSE(c.meterChanges().empty());
        EXPECT_EQ(c.meterChanges().front().measure, 0);
        // The staffs together must cover exactly the song's measures.
        int covered = 0;
        for (const Staff& staff : c.staffs())
            covered += staff.measuresInEffect;
        EXPECT_EQ(covered, c.songLength());
        const int last = c.songLength() - 1;
        // The last measure's first slot must turn into a tick at 240 per quarter and then back
        // into the same position.
        EXPECT_EQ(c.positionOf(c.tickOf(at(last), 240), 240).position, at(last));
    }
};

TEST_F(ChartSections, WriteReadWriteGivesTheSameBytes)
{
    fillChart(chart);
    const Bytes written = write(chart);
    ChartData copy(knobs);
    const PatternTrackLoad load = read(copy, written);
    EXPECT_FALSE(load.allFound) << "the reference had no library to be found in";
    EXPECT_TRUE(load.databaseError.empty());
    // Reading back and writing again must reproduce every byte, the unresolved reference included.
    EXPECT_EQ(write(copy), written);

    // The writer produces version 16.
    EXPECT_EQ(copy.version(), 16);
    EXPECT_EQ(copy.settings(), (ChartSettings{7, "Title", "Notes"}));
    // The chord set at {2, 2} is still in force at measure 3.
    EXPECT_EQ(rootAt(copy, at(3)), 4);
    EXPECT_TRUE(copy.chordAt(at(5))->chord.isUser) << "the bass-only chord came back as it was kept";
    // The 3/4 change set at measure 8 still holds at measure 9 and has ended by measure 12.
    EXPECT_EQ(copy.meterOf(9), (ChartMeter{3, 4, 3}));
    EXPECT_EQ(copy.meterOf(12), ChartMeter{});
    ASSERT_EQ(copy.patterns().size(), 3u);
    EXPECT_EQ(copy.patterns()[1].pattern.id(), 123);
    EXPECT_EQ(copy.patterns()[1].pattern.patternName, kMissingPatternName);
    EXPECT_EQ(copy.patterns()[2].position, at(9, 1));
}

// The chart section by hand, for the layouts this program no longer writes.
struct SectionBytes {
    ByteArrayStream out;
    // Each helper writes its value as given and adds no count, so callers write every count
    // themselves.
    SectionBytes& i32(std::int32_t v) { out.writeInt32(v); return *this; }
    SectionBytes& i16(std::int16_t v) { out.writeInt16(v); return *this; }
    SectionBytes& meter(int beats, int value, int measure, int division)
    {
        // A meter change is four int32 values: beats, value, measure and division.
        return i32(beats).i32(value).i32(measure).i32(division);
    }
};

TEST_F(ChartSections, OldStaffsDuplicateChangesAndUnusableMeters)
{
    SectionBytes s;
    // Version 12, then zero chords.
    s.i32(12).i32(0);
    // Five meter changes: two fall on measure 4, and the one on measure 8 has division 0.
    s.i32(5).meter(4, 4, 0, 4).meter(3, 4, 4, 3).meter(2, 4, 4, 2).meter(7, 4, 8, 0).meter(6, 8, 10, 3);
    // Three part changes, each a label style and a measure; two of them are on measure 2, so only
    // the first of those stays.
    s.i32(3).i32(1).i32(2).i32(0).i32(2).i32(1).i32(5);
    // Version 12 keeps a single count per staff; here there is one staff with 5.
    s.i32(1).i32(5);
    // The song length is a 16-bit value, here 20.
    s.i16(20);
    ByteArrayStream in(s.out.bytes());
    chart.readChartSection(in);

    EXPECT_EQ(chart.version(), 12);
    EXPECT_EQ(chart.meterOf(4), (ChartMeter{3, 4, 3})) << "the first of two changes on one measure";
    EXPECT_EQ(chart.meterOf(8), ChartMeter{}) << "division 0 reads as 4/4 in four";
    EXPECT_EQ(chart.meterOf(10), (ChartMeter{6, 8, 3}));
    ASSERT_EQ(chart.partChanges().size(), 2u);
    EXPECT_EQ(chart.partChanges()[1].measure, 5);
    ASSERT_EQ(chart.staffs().size(), 4u) << "one count per staff sets both: 20 measures in fives";
    EXPECT_EQ(chart.staffs()[3].measuresChosen, 5);
    EXPECT_EQ(rootAt(chart, at(0)), 0) << "no chords: the cleared chart's C";
}

// A change on a measure no song has is dropped; the two on measure 3 around
// it are then in a row, so only the first stays, and the chart writes back
// what it reads again unchanged.
TEST_F(ChartSections, ChangesPartedOnlyByADroppedOneCountAsInARow)
{
    SectionBytes s;
    // Version 16, then no chords.
    s.i32(16).i32(0);
    // The middle change sits on measure 70000, which no song reaches.
    s.i32(3).meter(3, 4, 3, 3).meter(2, 4, 70000, 2).meter(6, 8, 3, 2);
    // The part changes work the same way. The one on measure -5 is dropped, and of the two on
    // measure 3 only the first, with style 1, stays.
    s.i32(4).i32(1).i32(3).i32(2).i32(-5).i32(3).i32(3).i32(4).i32(5);
    // No staffs, then a song length of 8.
    s.i32(0);
    s.i16(8);
    ByteArrayStream in(s.out.bytes());
    chart.readChartSection(in);

    ASSERT_EQ(chart.meterChanges().size(), 1u);
    EXPECT_EQ(chart.meterOf(3), (ChartMeter{3, 4, 3}));
    ASSERT_EQ(chart.partChanges().size(), 2u);
    EXPECT_EQ(chart.partChanges()[0].labelStyle, 1);
    EXPECT_EQ(chart.partChanges()[1].measure, 5);

    // Write, read into a fresh chart and write again. The bytes must match, so the cleanup done on
    // reading does not change anything a second time.
    ByteArrayStream written;
    chart.writeChartSection(written);
    ChartData again(knobs);
    ByteArrayStream reread(written.bytes());
    again.readChartSection(reread);
    ByteArrayStream rewritten;
    again.writeChartSection(rewritten);
    EXPECT_EQ(rewritten.bytes(), written.bytes());
}

TEST_F(ChartSections, ChartsBeforeVersionNineHaveNoPatternTrack)
{
    SectionBytes s;
    // Version 8, then zero chords, meter changes, part changes and staffs, a length of 12, and a
    // marker 99 that neither section may consume.
    s.i32(8).i32(0).i32(0).i32(0).i32(0).i16(12).i32(99);
    ByteArrayStream in(s.out.bytes());
    // A pattern set before the read must be gone afterwards.
    chart.setPattern(at(1), groove("Kept"));
    chart.readChartSection(in);
    // For version 8 the track read returns at once with allFound set.
    EXPECT_TRUE(chart.readPatternTrack(in, nullptr).allFound);
    EXPECT_EQ(in.readInt32(), 99) << "nothing of the pattern track was read";
    EXPECT_TRUE(chart.patterns().empty()) << "the chart section took the old entries away";
    EXPECT_EQ(chart.songLength(), 12);
}

TEST_F(ChartSections, DatabaseErrorEndsTheLookupsButTheSettingsStillRead)
{
    ChartData source(knobs);
    source.setPattern(at(0), groove("Funk"));
    source.setPattern(at(2), missingReference(123));
    source.setPattern(at(4), missingReference(456));
    source.setPattern(at(6), groove("Rock"));
    source.settings() = {5, "T", "S"};
    RhythmLibrary closed; // every lookup fails with the engine's complaint
    const PatternTrackLoad load = read(chart, write(source), &closed);
    EXPECT_FALSE(load.databaseError.empty());
    EXPECT_FALSE(load.allFound);
    // The settings after the pattern entries are still read despite the failed lookup.
    EXPECT_EQ(chart.settings(), (ChartSettings{5, "T", "S"}));
    ASSERT_EQ(chart.patterns().size(), 3u) << "the failed entry goes; the rest stay unresolved";
    // The lookup for 123 fails and its entry is dropped. The entry for 456 is kept unresolved and
    // moves up to the middle.
    EXPECT_EQ(chart.patterns()[1].pattern.id(), 456);
}

TEST_F(ChartSections, EveryTruncationFailsCleanlyAndKeepsWhatWasRead)
{
    fillChart(chart);
    const Bytes written = write(chart);
    // Every prefix is tried, from empty up to one byte short.
    for (std::size_t cut = 0; cut < written.size(); ++cut) {
        ChartData target(knobs);
        const Bytes part(written.begin(), written.begin() + static_cast<std::ptrdiff_t>(cut));
        EXPECT_THROW(read(target, part), StreamError) << "cut at " << cut;
        // Whatever was read before the failure, the chart must still keep its invariants.
        expectConsistent(target);
        // Stop at the first failing cut so that one fault is not reported again for every later
        // byte.
        if (::testing::Test::HasFailure())
            FAIL() << "cut at " << cut;
    }
    // Cut inside the meter changes: the chords read before it stay.
    ChartData target(knobs);
    ByteArrayStream whole;
    chart.writeChartSection(whole);
    // Counting back from the end: the staff count plus 8 bytes per staff plus the 16-bit length,
    // then the part count plus 8 per change, then the meter count plus 16 per change. Leaving 6 of
    // those bytes keeps the meter count and half of the first change's beats, so the read fails
    // inside the meter changes after all the chords.
    const std::size_t staffsAndLength = 4 + chart.staffs().size() * 8 + 2;
    const std::size_t parts = 4 + chart.partChanges().size() * 8;
    const std::size_t meters = 4 + chart.meterChanges().size() * 16;
    const Bytes part(whole.bytes().begin(),
                     whole.bytes().end() - static_cast<std::ptrdiff_t>(staffsAndLength + parts + meters - 6));
    ByteArrayStream in(part);
    EXPECT_THROW(target.readChartSection(in), StreamError);
    // Measure 3 still gets the chord from {2, 2}.
    EXPECT_EQ(rootAt(target, at(3)), 4);
}

TEST_F(ChartSections, HostileCountsAreRefusedBeforeAnyAllocation)
{
    // A negative value, one just over 65536, and the largest and the smallest int32 must each be
    // refused.
    const std::int32_t counts[] = {-1, 65537, 0x7fffffff, std::numeric_limits<std::int32_t>::min()};
    for (std::int32_t count : counts) {
        SectionBytes s;
        // Version 16, then the hostile value as the chord count.
        s.i32(16).i32(count);
        ByteArrayStream in(s.out.bytes());
        EXPECT_THROW(chart.readChartSection(in), StreamError) << count;
        // After a failed read the chart must still be consistent.
        expectConsistent(chart);

        SectionBytes track;
        // The same value as the pattern track's leading count.
        track.i32(count);
        ByteArrayStream trackIn(track.out.bytes());
        EXPECT_THROW(chart.readPatternTrack(trackIn, nullptr), StreamError) << count;
    }
}

TEST_F(ChartSections, RandomBytesNeverBreakTheChart)
{
    fillChart(chart);
    const Bytes written = write(chart);
    // A fixed seed makes every round repeatable.
    std::mt19937 random(20240611);
    for (int round = 0; round < 300; ++round) {
        Bytes bytes = written;
        // Flip a few bytes of a good stream, or start from noise after a version.
        if (round % 2 == 0) {
            for (int flips = 0; flips < 4; ++flips)
                bytes[random() % bytes.size()] = static_cast<std::uint8_t>(random());
        } else {
            // Odd rounds keep version 16 and add up to 199 bytes. Three in four of them are 0, 1
            // or 2, so counts stay small and reading gets deeper; the rest are any byte.
            bytes.assign({16, 0, 0, 0});
            for (std::uint32_t n = random() % 200; n > 0; --n)
                bytes.push_back(static_cast<std::uint8_t>(random() % 4 == 0 ? random() : random() % 3));
        }
        ChartData target(knobs);
        // A StreamError is allowed here; only the chart's state afterwards is checked.
        try {
            read(target, bytes);
        } catch (const StreamError&) {
        }
        expectConsistent(target);
        if (::testing::Test::HasFailure())
            FAIL() << "round " << round;
    }
}

} // namespace
} // namespace ptx::test
