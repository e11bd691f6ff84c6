/*
 * Checks the chord-type table for size and internal consistency. Lookups out of range are clamped,
 * and codes must round-trip through findChordType and setTypeByCode. Sub numbers must run per
 * family and level, and the main and root-bass rows are fixed. Each tone's degree must fit its
 * interval, and the recognition intervals must follow the tones except in the listed rows. Shapes
 * must ascend using only chord tones, and a few rows are checked in full. Tones and shape notes
 * are absolute pitches, which the helpers reduce to semitones above kToneRoot within one octave.
 */
#include "chords/Chord.h"
#include "chords/ChordType.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace ptx {
namespace {

// Copies the first count entries; count must not exceed the span's size.
std::vector<int> values(std::span<const std::int16_t> list, int count)
{
    return {list.begin(), list.begin() + count};
}

// For row 15, whose root tone is 36, the tones 36, 40, 43, 46 and 39 give 0, 4, 7, 10 and 3.
std::vector<int> toneIntervals(const ChordType& t)
{
    std::vector<int> out;
    for (int i = 0; i < t.toneCount(); ++i)
        out.push_back((t.tones[static_cast<std::size_t>(i)] - ChordType::kToneRoot) % 12);
    return out;
}

TEST(ChordTypeTable, HasSixtyEightRows)
{
    EXPECT_EQ(chordTypeTable().size(), 68u);
    EXPECT_EQ(chordType(67).displayName, " ");
    // Any index outside 0 through 67 reads row 0 rather than failing.
    EXPECT_EQ(&chordType(68), &chordType(0)); // a damaged index reads row 0
    EXPECT_EQ(&chordType(-1), &chordType(0));
}

TEST(ChordTypeTable, EveryCodeFindsItsRowExceptTheBassOnlyChord)
{
    for (int i = 0; i < kChordTypeCount; ++i) {
        const ChordType& t = chordType(i);
        SCOPED_TRACE(::testing::Message() << "row " << i << " code " << t.code());
        // The bass-only row 67 has the same code as row 0, 21101, so looking up its code finds row
        // 0.
        const int expected = i == kBassOnlyTypeIndex ? 0 : i;
        EXPECT_EQ(findChordType(ChordCode::fromCode(t.code())), expected);
        Chord chord;
        chord.setTypeByCode(t.family, t.level, t.sub);
        EXPECT_EQ(chord.typeIndex, expected);
    }
    // An unknown code gives -1 here, although a chord given such a code falls back to major.
    EXPECT_EQ(findChordType(ChordCode::fromCode(21199)), -1);
    EXPECT_EQ(chordType(67).code(), 21101);
}

// Codes count sub 1, 2, 3... within each family and level, in table order.
TEST(ChordTypeTable, CodesNumberTheTypesOfEachFamilyAndLevel)
{
    std::map<std::pair<int, int>, int> lastSub;
    for (int i = 0; i < kBassOnlyTypeIndex; ++i) {
        const ChordType& t = chordType(i);
        SCOPED_TRACE(i);
        EXPECT_GE(t.family, 1);
        EXPECT_LE(t.family, 5);
        EXPECT_GE(t.level, 1);
        EXPECT_LE(t.level, 4);
        // A new (family, level) pair starts at 0, so its first row must have sub 1.
        int& last = lastSub[{t.family, t.level}];
        EXPECT_EQ(t.sub, last + 1);
        last = t.sub;
    }
}

TEST(ChordTypeTable, MainTypesAndRootBassTypes)
{
    std::vector<int> mainRows, rootBassRows;
    for (int i = 0; i < kChordTypeCount; ++i) {
        if (chordType(i).main)
            mainRows.push_back(i);
        if (chordType(i).rootBass)
            rootBassRows.push_back(i);
    }
    // major, 7, maj7, m, m7, m7(b5), m(maj7), sus, dim7, aug
    EXPECT_EQ(mainRows, (std::vector<int>{0, 2, 7, 36, 39, 41, 42, 58, 65, 66}));
    // These rows carry the rootBass flag; the augmented row 66 and the bass-only row 67 are among
    // them.
    EXPECT_EQ(rootBassRows, (std::vector<int>{8, 9, 38, 66, 67}));
}

// Each degree can only lie at certain intervals above the root; a tone
// typed with the wrong degree (or semitone) shows up here.
TEST(ChordTypeTable, DegreesFitTheirIntervals)
{
    // Degree 5 may be 6, 7 or 8 semitones (b5, 5, #5), and degree 9 may be 1, 2 or 3 (b9, 9, #9).
    // A degree missing from the map makes at() throw, which fails the test.
    const std::map<int, std::set<int>> allowed = {
        {1, {0}}, {3, {3, 4}}, {4, {5}}, {5, {6, 7, 8}}, {6, {8, 9}},
        {7, {9, 10, 11}}, {9, {1, 2, 3}}, {11, {5, 6}}, {13, {8, 9}},
    };
    for (int i = 0; i < kChordTypeCount; ++i) {
        const ChordType& t = chordType(i);
        const std::vector<int> intervals = toneIntervals(t);
        ASSERT_GE(t.toneCount(), 1);
        for (std::size_t k = 0; k < intervals.size(); ++k) {
            SCOPED_TRACE(::testing::Message() << "row " << i << " tone " << k);
            EXPECT_EQ(allowed.at(t.degrees[k]).count(intervals[k]), 1u);
        }
    }
}

// The recognition intervals are the non-root tones, sorted and reduced to
// one octave — except in the rows below, where recognition deliberately
// listens for something else than the spelled tones.
TEST(ChordTypeTable, RecognitionIntervalsFollowTheTones)
{
    // For these rows the listed intervals replace the derived ones entirely.
    const std::map<int, std::vector<int>> exceptions = {
        {6, {4, 7, 9, 10}},      // 7(13): also heard with its fifth
        {26, {2, 4, 6, 10}},     // 9(#11) and the following #11/13 chords are
        {28, {1, 4, 6, 10}},     // recognised without their perfect fifth
        {29, {3, 4, 6, 10}},
        {31, {1, 4, 9, 10}},
        {32, {2, 4, 5, 9, 10}},
        {33, {2, 4, 6, 9, 10}},
        {34, {1, 4, 5, 9, 10}},
        {35, {1, 4, 6, 9, 10}},
        {67, {4}},               // the bass-only chord is never recognised
    };
    for (int i = 0; i < kChordTypeCount; ++i) {
        const ChordType& t = chordType(i);
        SCOPED_TRACE(::testing::Message() << "row " << i << " \"" << t.displayName << "\"");
        // Row 15's tones give 4, 7, 10 and 3; dropping the root and sorting gives 3, 4, 7, 10,
        // which matches its sample row.
        std::vector<int> expected;
        for (int interval : toneIntervals(t))
            if (interval != 0)
                expected.push_back(interval);
        std::sort(expected.begin(), expected.end());
        expected.erase(std::unique(expected.begin(), expected.end()), expected.end());
        if (auto e = exceptions.find(i); e != exceptions.end())
            expected = e->second;
        EXPECT_EQ(values(t.intervals, t.intervalCount()), expected);
    }
}

TEST(ChordTypeTable, ShapesAscendAndPlayOnlyChordTones)
{
    for (int i = 0; i < kChordTypeCount; ++i) {
        const ChordType& t = chordType(i);
        const std::vector<int> tones = toneIntervals(t);
        ASSERT_GE(t.shapeCount(), 1);
        for (int s = 0; s < t.shapeCount(); ++s) {
            SCOPED_TRACE(::testing::Message() << "row " << i << " shape " << s);
            const auto notes = t.shape(s);
            ASSERT_FALSE(notes.empty());
            EXPECT_TRUE(std::is_sorted(notes.begin(), notes.end()));
            for (int n : notes)
                EXPECT_NE(std::find(tones.begin(), tones.end(), (n - ChordType::kToneRoot) % 12), tones.end()) << n;
        }
        // Asking for the shape one past the last one yields an empty list.
        EXPECT_TRUE(t.shape(t.shapeCount()).empty());
    }
}

TEST(ChordTypeTable, SampleRowsInFull)
{
    struct Case {
        int index;
        int code;
        std::string name;
        std::vector<int> tones, degrees, intervals, omittable;
        std::vector<std::vector<int>> shapes;
    };
    // omittable has one flag per recognition interval, so it is read with intervalCount, not
    // toneCount.
    const Case cases[] = {
        {0, 21101, " ", {36, 40, 43}, {1, 3, 5}, {4, 7}, {1, 1}, {{36, 40, 43}, {43, 48, 52}, {40, 43, 48}}},
        {15, 21205, ".7[#9]", {36, 40, 43, 46, 39}, {1, 3, 5, 7, 9}, {3, 4, 7, 10}, {0, 0, 1, 1},
         {{46, 48, 51, 52, 55}, {46, 48, 51, 52, 58}, {40, 46, 48, 51}, {36, 51, 52, 55, 58, 60}}},
        {60, 23103, ".9,sus", {36, 41, 43, 46, 38}, {1, 4, 5, 7, 9}, {2, 5, 7, 10}, {0, 0, 1, 0},
         {{36, 46, 50, 53}, {46, 48, 50, 53, 55}, {36, 50, 53, 58, 60}, {41, 46, 48, 50}, {36, 53, 58, 62},
          {46, 48, 50, 53, 58}}},
        {67, 21101, " ", {36}, {1}, {4}, {1}, {{36}}},
    };
    for (const Case& c : cases) {
        const ChordType& t = chordType(c.index);
        SCOPED_TRACE(c.index);
        EXPECT_EQ(t.code(), c.code);
        EXPECT_EQ(t.displayName, c.name);
        EXPECT_EQ(values(t.tones, t.toneCount()), c.tones);
        EXPECT_EQ(values(t.degrees, t.toneCount()), c.degrees);
        EXPECT_EQ(values(t.intervals, t.intervalCount()), c.intervals);
        EXPECT_EQ(values(t.omittable, t.intervalCount()), c.omittable);
        ASSERT_EQ(t.shapeCount(), static_cast<int>(c.shapes.size()));
        for (int s = 0; s < t.shapeCount(); ++s)
            EXPECT_EQ(values(t.shape(s), static_cast<int>(t.shape(s).size())), c.shapes[static_cast<std::size_t>(s)]);
    }
}

TEST(ChordTypeTable, PlainTypeNamesDropTheMarkup)
{
    // The plain name drops the markup: row 5's ".7[b5/b13]" becomes "7b5b13", and the blank major
    // name becomes "ma".
    const std::pair<int, const char*> cases[] = {
        {0, "ma"},       {67, "ma"},     {5, "7b5b13"}, {7, "maj7"},   {12, "69"},
        {34, "13susb9"}, {11, "(add9)"}, {42, "m(maj7)"}, {39, "m7"},  {51, "m7b9b5"},
    };
    for (const auto& [index, plain] : cases) {
        Chord chord;
        chord.typeIndex = static_cast<std::int16_t>(index);
        EXPECT_EQ(chord.plainTypeName(), plain) << "row " << index;
    }
}

} // namespace
} // namespace ptx
