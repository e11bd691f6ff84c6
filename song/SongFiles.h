#pragma once
// The song and chart files: song files (".ptx") hold the song format, chart
// files (".cht", and "LastChart.vnc" that every instance keeps of its last
// chart) hold the chart section followed by the pattern track. Saving goes
// through an atomic replacement, so a failed save leaves the old file.
// Loading catches every failure of the file or its content and answers
// false; what was read before the failure stays. [ui]

#include <filesystem>

namespace ptx {

class ChartData;
class Prompter;
class RhythmLibrary;
struct SongState;

// [ui] Clears the chart, then reads the file into it. An empty file leaves
// the chart cleared (true); an empty path, a file that cannot be opened or
// a damaged one gives false. Missing library patterns are warned about once
// through `prompter`, a database error is shown there.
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
