/*
 * Checks the stroke table through findStroke, strokeName, isPatternStroke, isAuditionStroke and
 * the row predicates against values written out here. Pattern codes 0 to 22 are compared field by
 * field with kPatternTable. Every code from -1 to 160 is sorted into muted, slow, top, bass and
 * grace sets. Audition codes at 128 plus a pattern code must copy their stroke's fields under an
 * "Audition " name, and lookups run inside a scope that counts allocations.
 */
#include "strum/StrokeCode.h"

#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace ptx {
namespace {

constexpr auto Down = StrokeDirection::Down;
constexpr auto Up = StrokeDirection::Up;
constexpr auto Kbd = StrokeDirection::FromKeyboard;

// One expected row of the pattern table; grace is the expected graceInterval, 0 for every stroke
// that is not a grace.
struct Expected {
    int code;
    const char* name;
    StrokeDirection direction;
    int grace;
};

// The pattern strokes as the stroke table gives them.
constexpr Expected kPatternTable[] = {
    {0, " ", Kbd, 0},            {1, "Top Grace 3", Down, -3}, {2, "Top Grace 2", Down, -2},
    {3, "Top Grace 1", Down, -1}, {4, "Top Down", Down, 0},    {5, "Top Up", Up, 0},
    {6, "Mute Top Down", Down, 0}, {7, "Mute Top Up", Up, 0},  {8, "Bass II", Kbd, 0},
    {9, "Bass I", Kbd, 0},        {10, "4th string", Kbd, 0},  {11, "3rd string", Kbd, 0},
    {12, "2nd string", Kbd, 0},   {13, "1st string", Kbd, 0},  {14, "Grace 3", Down, -3},
    {15, "Grace 2", Down, -2},    {16, "Grace 1", Down, -1},   {17, "NORMAL Down", Down, 0},
    {18, "NORMAL Up", Up, 0},     {19, "Mute Down", Down, 0},  {20, "Mute Up", Up, 0},
    {21, "Slow Down", Down, 0},   {22, "Slow Up", Up, 0},
};

TEST(StrokeCodes, PatternStrokesHaveTheirNamesDirectionsAndGraceIntervals)
{
    // The size is checked first so that a table with rows beyond the listed codes fails even when
    // every listed code is found.
    ASSERT_EQ(patternStrokes().size(), std::size(kPatternTable));
    for (const Expected& e : kPatternTable) {
        SCOPED_TRACE(e.code);
        const StrokeInfo* row = findStroke(e.code);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->code, e.code);
        EXPECT_EQ(row->name, e.name);
        EXPECT_EQ(row->direction, e.direction);
        EXPECT_EQ(row->graceInterval, e.grace);
        // No pattern stroke is an audition, so auditionOf must hold -1 for each.
        EXPECT_EQ(row->auditionOf, -1);
        EXPECT_TRUE(isPatternStroke(e.code));
    }
}

// The sets the strum generator decides by: which codes are muted, slow and
// top strokes, among the pattern and the audition codes alike.
TEST(StrokeCodes, GroupsMatchWhatTheGeneratorPlays)
{
    const std::set<int> muted{6, 7, 19, 20, 134, 135, 155, 156};
    const std::set<int> slow{21, 22, 157, 158};
    const std::set<int> top{1, 2, 3, 4, 5, 6, 7, 129, 130, 131, 132, 133, 134, 135};
    const std::set<int> bass{8, 9, 136, 137};
    const std::set<int> graces{14, 15, 16, 148, 149, 150};
    // Starting at -1 covers a negative code; any code that is neither a pattern nor an audition
    // stroke must give no row and an empty name.
    for (int code = -1; code <= 160; ++code) {
        SCOPED_TRACE(code);
        const StrokeInfo* row = findStroke(code);
        if (!isPatternStroke(code) && !isAuditionStroke(code)) {
            EXPECT_EQ(row, nullptr);
            EXPECT_EQ(strokeName(code), "");
            continue;
        }
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->isMuted(), muted.count(code) == 1);
        EXPECT_EQ(row->isSlow(), slow.count(code) == 1);
        EXPECT_EQ(row->isTop(), top.count(code) == 1);
        EXPECT_EQ(row->kind == StrokeKind::Bass, bass.count(code) == 1);
        EXPECT_EQ(row->kind == StrokeKind::Grace, graces.count(code) == 1);
    }
}

TEST(StrokeCodes, AuditionFormsRepeatTheirStrokes)
{
    // Of the 31 audition rows, the loop below checks codes 129 to 141 as copies of codes 1 to 13;
    // the rest are checked one by one after it.
    ASSERT_EQ(auditionStrokes().size(), 31u);
    for (int c = 1; c <= 13; ++c) {
        SCOPED_TRACE(c);
        const StrokeInfo& stroke = *findStroke(c);
        const StrokeInfo& audition = *findStroke(128 + c);
        EXPECT_EQ(audition.auditionOf, c);
        EXPECT_EQ(audition.kind, stroke.kind);
        EXPECT_EQ(audition.direction, stroke.direction);
        EXPECT_EQ(audition.graceInterval, stroke.graceInterval);
        EXPECT_EQ(audition.string, stroke.string);
        EXPECT_EQ(audition.name, "Audition " + std::string(stroke.name));
    }
    // Strings 1 to 6 map onto consecutive codes from kStrokeAuditionString1, so string 3 is
    // kStrokeAuditionString1 + 2.
    for (int string = 1; string <= 6; ++string) // the chart view's string auditions
        EXPECT_EQ(findStroke(kStrokeAuditionString1 - 1 + string)->string, string);
    EXPECT_EQ(findStroke(13)->string, 1); // "1st string" is the highest
    EXPECT_EQ(findStroke(10)->string, 4);
    const int graceIntervals[] = {-3, -2, -1};
    // Codes 148 to 150 carry the grace intervals -3, -2, -1 in that order, as pattern codes 14 to
    // 16 do.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(findStroke(148 + i)->graceInterval, graceIntervals[i]);
    EXPECT_EQ(findStroke(kStrokeChordAudition)->kind, StrokeKind::ChordAudition);
    EXPECT_EQ(findStroke(kStrokeChordAuditionNext)->kind, StrokeKind::ChordAudition);
}

// The generator looks strokes up on the real-time path.
TEST(StrokeCodes, LookupsDoNotAllocate)
{
    // The sum uses each value looked up, and the check that it is nonzero shows rows were actually
    // found inside the scope.
    int sum = 0;
    {
        test::NoAllocScope noAlloc("stroke lookups");
        // Codes up to 199 include ones with no row, so the miss path is run under the allocation
        // check too.
        for (int code = 0; code < 200; ++code)
            if (const StrokeInfo* row = findStroke(code))
                sum += row->graceInterval + static_cast<int>(strokeName(code).size());
    }
    EXPECT_NE(sum, 0);
}

} // namespace
} // namespace ptx
