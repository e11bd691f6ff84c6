#pragma once
// The plain-text chord chart: a song written as a guitarist writes a chart
// on paper, read into a ChartSketch (song/TextChartSketch.h).
//
//     title: Wagon Road
//     style: Country Boom-Chuck
//     pattern: 1
//     | G . . . | G . C . | G | D7 |
//
// Measure lines hold measures between bars; a measure's k tokens stand on
// slots i × division / k. "." continues the chord before, "%" repeats the
// measure before, "N.C." is no chord. Setting lines ("name: value") set the
// title and tempo, or place a meter, a part change or a pattern at the next
// measure. docs/text-charts.md describes the whole format.
//
// The text is input from outside: lines, the file and the song are bounded,
// and anything the format does not allow is a TextChartError naming the
// line and column, never a half-read sketch. [ui] (chord symbols build a
// table on first use)

#include "song/TextChartSketch.h"

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

namespace ptx {

// Bounds of a text chart.
// Room for the chart's 32767 measures written out generously (500 bytes each).
inline constexpr std::size_t kMaxTextChartBytes = 16u << 20;
inline constexpr int kMaxTextChartLineLength = 4096; // characters
inline constexpr int kMaxTextChartMeasures = 32767;  // the chart counts measures in int16
inline constexpr int kMaxTextChartBeats = 32;
inline constexpr int kMaxTextChartDivision = 16;
inline constexpr int kMaxTextChartTitleLength = 255;
inline constexpr int kMinTextChartTempo = 20;
inline constexpr int kMaxTextChartTempo = 400;
// Pattern numbers within a style: PatternID = StyleID × 100 + Number.
inline constexpr int kMaxStylePatternNumber = 99;

// What is wrong and where: what() reads "line 3, column 14: 3 chords do not
// divide a measure of 4 slots".
class TextChartError : public std::runtime_error {
public:
    TextChartError(TextPlace place, const std::string& problem);
    TextPlace place() const noexcept { return place_; }
    int line() const noexcept { return place_.line; }
    int column() const noexcept { return place_.column; }
    const std::string& problem() const noexcept { return problem_; }

private:
    TextPlace place_;
    std::string problem_;
};

class TextChartParser {
public:
    // The sketch the text describes; throws TextChartError. [ui]
    ChartSketch parse(std::string_view text) const;
};

} // namespace ptx
