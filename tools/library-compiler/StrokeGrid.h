#pragma once
// StrokeGrid: one pattern of the library source written as a step grid —
// "D. >DU .U >DU | D. >DU .U >DU" — read into pattern strokes, and pattern
// strokes written back as such a grid. A step is a rest (.), a hold (-)
// that lets the stroke before it last one step longer, or a stroke letter
// (tools/library-compiler/StrokeLetter.h), marked ">" for an accent or
// ghosted as "d", "u" or "(x)"; "|" ends a measure, blanks only group the
// steps for the eye. The notation is described in docs/library-source.md.
//
// Velocities come from the letter table with a metric shading: the first
// step of a measure is a little louder, steps between the beats a little
// softer (ghosts keep their velocity). Times are in ticks of 240 per
// quarter, the division of every factory pattern.
//
// Grids come from files and stored patterns: every length is bounded and
// a bad grid is a GridError naming the column. [ui]

#include "library/model/MeterText.h"
#include "strum/PatternEvent.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace ptx {

struct PatternData;

inline constexpr std::int32_t kGridTicksPerQuarter = 240;
// A pattern is a few measures of at most 32nd notes: anything beyond these
// is a typing slip, not a pattern.
inline constexpr int kMaxGridStepsPerMeasure = 96;
inline constexpr int kMaxGridMeasures = 16;
inline constexpr std::size_t kMaxGridTextBytes = 4096;
// How much louder the first step of a measure, and how much softer a step
// between the beats, is written than the letter table says.
inline constexpr int kDownbeatLift = 4;
inline constexpr int kOffbeatDip = 4;

class GridError : public std::runtime_error {
public:
    GridError(const std::string& what, std::size_t column) : std::runtime_error(what), column_(column) {}
    // 1-based position in the grid text; 0 when the problem is the whole grid.
    std::size_t column() const noexcept { return column_; }

private:
    std::size_t column_;
};

struct StrokeGrid {
    std::vector<PatternEvent> events; // notes in time order, ticks of 240 per quarter
    std::int32_t measures = 0;
};

// Ticks of one step for a grid division: "4", "8", "16", "32" and the
// triplet steps "4t", "8t", "16t". Nothing for any other text. [any]
std::optional<std::int32_t> gridStepTicks(std::string_view division) noexcept;
// The division name of a step at `division` ticks per quarter ("16", "8t"),
// or "N ticks" when no name fits. [any]
std::string gridDivisionName(std::int32_t stepTicks, std::int32_t division);

// The beat the shading and the grouping follow: a quarter in x/4 and x/2, a
// dotted quarter in 6/8, 9/8 and 12/8, an eighth in the other x/8 meters. [any]
std::int32_t gridBeatTicks(MeterFraction meter, std::int32_t division) noexcept;

// Reads a grid. Throws GridError for a character that is no step, a mark
// without a stroke, a hold without a stroke to lengthen, a measure of the
// wrong number of steps, too many steps or measures, no stroke at all, or
// a last measure in which no stroke sounds (the pattern would come out a
// measure short). [ui]
StrokeGrid parseStrokeGrid(std::string_view text, MeterFraction meter, std::int32_t stepTicks);

// The grid of a pattern's strokes on the coarsest step that holds every
// note start and length. Throws GridError when two strokes start together
// or the step would be finer than kMaxGridStepsPerMeasure allows. [ui]
struct FormattedGrid {
    std::string text;
    std::int32_t stepTicks = 0; // in the pattern's division
};
FormattedGrid formatStrokeGrid(const PatternData& data);

} // namespace ptx
