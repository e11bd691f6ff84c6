#pragma once
// The text chart builder: a ChartSketch (song/TextChartSketch.h) made into
// a real chart. Its pattern references are looked up in the rhythm library
// (a style by name and a pattern by number, or a PatternID) and read into
// patterns, each lasting up to the next entry or the song's end; then a
// fresh chart is filled with the song length, meters, chords, part changes,
// patterns and settings (value = tempo, first = title).
//
// Everything that can fail is checked before the chart is touched, so a
// failed build leaves the chart as it was. [ui]

#include "song/TextChart.h"

#include <vector>

namespace ptx {

class ChartData;
class Pattern;
class RhythmLibrary;

// [ui] The sketch's patterns, read from the library, in the sketch's order,
// with their lengths set at 240 per quarter. Throws TextChartError naming
// the pattern line for an unknown style, pattern number or PatternID, a
// pattern whose data cannot be read or whose measures do not fit the
// chart's; LibraryError from the database.
std::vector<Pattern> resolvePatterns(const ChartSketch& sketch, RhythmLibrary& library);

// [ui] Replaces the chart's whole content with the sketch. Throws as
// resolvePatterns does, and TextChartError for a sketch the chart cannot
// hold; the chart is unchanged then.
void buildChart(const ChartSketch& sketch, ChartData& chart, RhythmLibrary& library);

} // namespace ptx
