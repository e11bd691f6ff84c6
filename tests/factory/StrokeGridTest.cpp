#include "tools/library-compiler/StrokeGrid.h"

#include "library/model/PatternRow.h"
#include "library/SqliteDb.h"
#include "strum/PatternData.h"
#include "tests/factory/FactoryFiles.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ptx::test {
namespace {

// time, code, velocity, length
struct Stroke {
    std::int32_t time;
    int code;
    int velocity;
    std::int32_t length;
    bool operator==(const Stroke&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Stroke& s)
{
    return os << "{" << s.time << ", " << s.code << ", " << s.velocity << ", " << s.length << "}";
}

std::vector<Stroke> strokesOf(const std::vector<PatternEvent>& events)
{
    std::vector<Stroke> out;
    for (const PatternEvent& e : events)
        out.push_back({e.time, e.data1, e.data2, e.length});
    return out;
}

struct GridCase {
    const char* grid;
    MeterFraction meter;
    const char* division;
    std::int32_t measures;
    std::vector<Stroke> strokes;
};

// Velocities: the letter table's value, +4 on a measure's first step, -4
// between the beats, ghosts unshaded.
const GridCase kGridCases[] = {
    // Folk eighths with accented backbeats: downs on the beats, ups between.
    {"D. >DU .U >DU", {4, 4}, "8", 1,
     {{0, 17, 100, 120}, {240, 17, 116, 120}, {360, 18, 82, 120}, {600, 18, 82, 120}, {720, 17, 116, 120},
      {840, 18, 82, 120}}},
    // A push tied over the bar line, holds, and a rest that breaks nothing.
    {"D.D>U | -.DU", {2, 4}, "8", 2,
     {{0, 17, 100, 120}, {240, 17, 96, 120}, {360, 18, 106, 240}, {720, 17, 96, 120}, {840, 18, 82, 120}}},
    // Ghosts in both spellings, graces and top graces, the keyboard's stroke.
    {"du(x)(B) hgkH GKo. ....", {4, 4}, "16", 1,
     {{0, 17, 60, 60}, {60, 18, 54, 60}, {120, 19, 58, 60}, {180, 9, 64, 60}, {240, 16, 84, 60},
      {300, 15, 80, 60}, {360, 14, 80, 60}, {420, 3, 80, 60}, {480, 2, 84, 60}, {540, 1, 80, 60},
      {600, 0, 86, 60}}},
    // Muted, slow, top, bass and single strings, each with its letter.
    {"xXsS mMtT bB12 34>4>1", {4, 4}, "16", 1,
     {{0, 19, 84, 60}, {60, 20, 70, 60}, {120, 22, 82, 60}, {180, 21, 92, 60}, {240, 6, 80, 60},
      {300, 7, 70, 60}, {360, 5, 82, 60}, {420, 4, 92, 60}, {480, 8, 92, 60}, {540, 9, 88, 60},
      {600, 13, 84, 60}, {660, 12, 84, 60}, {720, 11, 88, 60}, {780, 10, 84, 60}, {840, 10, 102, 60},
      {900, 13, 102, 60}}},
    // Shuffle triplets: the up on the third triplet is between the beats.
    {"D-U >D-U", {2, 4}, "8t", 1, {{0, 17, 100, 160}, {160, 18, 82, 80}, {240, 17, 116, 160}, {400, 18, 82, 80}}},
    // 6/8 beats are dotted quarters: the second and third eighths are off it.
    {">DuD >D--", {6, 8}, "8", 1, {{0, 17, 120, 120}, {120, 18, 54, 120}, {240, 17, 92, 120}, {360, 17, 116, 360}}},
    // 7/8 counts eighths: every eighth is a beat.
    {"DU DU DUD", {7, 8}, "8", 1,
     {{0, 17, 100, 120}, {120, 18, 86, 120}, {240, 17, 96, 120}, {360, 18, 86, 120}, {480, 17, 96, 120},
      {600, 18, 86, 120}, {720, 17, 96, 120}}},
    // A leading and a trailing bar line are allowed; a final hold may end on the last one.
    {"| S--- |", {4, 4}, "4", 1, {{0, 21, 100, 960}}},
};

TEST(StrokeGrid, ReadsStepsMarksAndHoldsIntoTimedStrokes)
{
    for (const GridCase& c : kGridCases) {
        SCOPED_TRACE(c.grid);
        const StrokeGrid grid = parseStrokeGrid(c.grid, c.meter, *gridStepTicks(c.division));
        EXPECT_EQ(grid.measures, c.measures);
        EXPECT_EQ(strokesOf(grid.events), c.strokes);
    }
}

struct BadGrid {
    const char* grid;
    MeterFraction meter;
    const char* division;
    std::size_t column;
    const char* problem;
};

const BadGrid kBadGrids[] = {
    {"D.DU .UDQ", {4, 4}, "8", 9, "'Q' is no stroke letter"},
    {"D.DU .UDU | D.D", {4, 4}, "8", 15, "measure 2 has 3 steps; a 4/4 measure has 8"},
    {"D.DU .UDU.", {4, 4}, "8", 10, "measure 1 has more than 8 steps"},
    {"-DU. DUDU", {4, 4}, "8", 1, "a hold (-) needs a stroke before it"},
    {"D.-U DUDU", {4, 4}, "8", 3, "a hold (-) after a rest"},
    {"D>.U DUDU", {4, 4}, "8", 3, "an accent mark needs a stroke letter after it, not '.'"},
    {"D>>U DUDU", {4, 4}, "8", 3, "two accent marks in a row"},
    {"D>dU DUDU", {4, 4}, "8", 3, "'d' is a ghosted stroke and cannot be accented"},
    {"D(d)U DUDU", {4, 4}, "8", 3, "'d' cannot be ghosted"},
    {"D(xU DUDU", {4, 4}, "8", 2, "one letter in parentheses"},
    {"D.DU DUD>", {4, 4}, "8", 9, "an accent mark needs a stroke letter after it"},
    {"D.DU DUDU || D.DU DUDU", {4, 4}, "8", 12, "an empty measure"},
    {"S--- ---- | .... ....", {4, 4}, "8", 0, "no stroke sounds in measure 2"},
    {".... ....", {4, 4}, "8", 0, "the grid has no stroke"},
    {"D.. D.", {7, 8}, "4", 0, "a 7/8 measure is no whole number of 4 steps"},
};

TEST(StrokeGrid, RefusesBadGridsNamingTheColumn)
{
    for (const BadGrid& c : kBadGrids) {
        SCOPED_TRACE(c.grid);
        try {
            parseStrokeGrid(c.grid, c.meter, *gridStepTicks(c.division));
            ADD_FAILURE() << "accepted";
        } catch (const GridError& e) {
            EXPECT_NE(std::string(e.what()).find(c.problem), std::string::npos) << e.what();
            EXPECT_EQ(e.column(), c.column) << e.what();
        }
    }
    EXPECT_THROW(parseStrokeGrid(std::string(kMaxGridTextBytes + 1, '.'), {4, 4}, 120), GridError);
    EXPECT_THROW(parseStrokeGrid("D", {4, 4}, 7), GridError);                   // no whole number of steps
    EXPECT_THROW(parseStrokeGrid("D", {13, 4}, *gridStepTicks("32")), GridError); // more than 96 steps
    std::string seventeen;
    for (int i = 0; i < kMaxGridMeasures + 1; ++i)
        seventeen += "S | ";
    EXPECT_THROW(parseStrokeGrid(seventeen, {1, 4}, 240), GridError);
    EXPECT_FALSE(gridStepTicks("12"));
    EXPECT_FALSE(gridStepTicks(""));
}

TEST(StrokeGrid, WritesStrokesBackOnTheCoarsestStep)
{
    const StrokeGrid grid = parseStrokeGrid("D. >DU .U >DU | D. >DU .U >DU", {4, 4}, 120);
    PatternData data;
    data.meter = {4, 4};
    data.events = grid.events;
    data.endTime = 1920;
    const FormattedGrid written = formatStrokeGrid(data);
    EXPECT_EQ(written.text, "D. >DU .U >DU | D. >DU .U >DU");
    EXPECT_EQ(gridDivisionName(written.stepTicks, data.division), "8");

    // At another division the same strokes read the same.
    for (PatternEvent& e : data.events) {
        e.time *= 4;
        e.length *= 4;
    }
    data.division = 960;
    data.endTime *= 4;
    EXPECT_EQ(formatStrokeGrid(data).text, "D. >DU .U >DU | D. >DU .U >DU");

    data.events[1].time = data.events[0].time; // two strokes at once
    EXPECT_THROW(formatStrokeGrid(data), GridError);
    data.events[1].time = 7; // off every grid of at most 96 steps
    EXPECT_THROW(formatStrokeGrid(data), GridError);
}

// Every factory pattern, written as a grid and read again, gives its own
// strokes back: `pattern show --grid` shows exactly what plays.
TEST(StrokeGrid, EveryFactoryPatternRoundTripsThroughItsGrid)
{
    SqliteDb db(builtDataDir() / kFactoryFileName, SqliteDb::Mode::ReadWrite);
    auto rows = db.prepare("SELECT PatternID, Data FROM Patterns ORDER BY PatternID");
    int checked = 0;
    while (rows.step()) {
        SCOPED_TRACE("pattern " + std::to_string(rows.columnInt(0)));
        const PatternData data = PatternData::decode(rows.columnBlob(1, kMaxPatternDataBytes));
        const FormattedGrid written = formatStrokeGrid(data);
        const StrokeGrid reread = parseStrokeGrid(written.text, data.meter, written.stepTicks);
        EXPECT_EQ(reread.events, data.events) << written.text;
        EXPECT_EQ(reread.measures * data.measureTicks() * kSongTicksPerQuarter / data.division, data.songLength());
        ++checked;
    }
    EXPECT_GT(checked, 0);
}

} // namespace
} // namespace ptx::test
