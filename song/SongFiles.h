#pragma once
// The song and chart files: song files (".ptx") hold the song format, chart
// files (".cht", and "LastChart.vnc" that every instance keeps of its last
// chart) hold the chart section followed by the pattern track. Saving goes
// through an atomic replacement, so a failed save leaves the old file.
// Loading catches every failure of the file or its content and answers
// false; a damaged file changes nothing. [ui]

#include "song/ChartData.h"

#include <filesystem>

namespace ptx {

class ByteStream;
class Prompter;
class RhythmLibrary;
struct SongState;

// [ui] Reads a chart (the chart section, then the pattern track) into a
// cleared copy of `chart` and, only when both read whole, puts it in place
// of the chart in one step. Throws StreamError (and what the chart or the
// library throws) with `chart` unchanged.
PatternTrackLoad readChartWhole(ByteStream& in, ChartData& chart, RhythmLibrary* library);

// [ui] Reads the file into the chart in place of what it held. An empty
// file clears the chart (true); an empty path, a file that cannot be opened
// or a damaged one gives false and leaves the chart as it was. Missing
// library patterns are warned about once through `prompter`, a database
// error is shown there.
bool loadChartFile(const std::filesystem::path& path, ChartData& chart, RhythmLibrary* library, Prompter& prompter);
// [ui] False when the file cannot be written (the old one then stays).
bool saveChartFile(const std::filesystem::path& path, const ChartData& chart);

// [ui] Reads the song file into `state` (see readSong). An empty file
// changes nothing (true). The chart is not cleared first: a song that
// carries a chart replaces it, and a file that cannot be opened leaves the
// user's chart alone.
bool loadSongFile(const std::filesystem::path& path, SongState& state);
// [ui] False when the file cannot be written (the old one then stays).
bool saveSongFile(const std::filesystem::path& path, const SongState& state);

} // namespace ptx
