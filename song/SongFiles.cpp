#include "song/SongFiles.h"

#include "library/LibraryError.h"
#include "platform/AtomicFile.h"
#include "platform/ByteStreams.h"
#include "platform/Prompter.h"
#include "song/ChartData.h"
#include "song/SongFormat.h"

#include <optional>
#include <system_error>

namespace ptx {
namespace {

// The file to read, if it is one: a folder opens for reading on Linux too,
// and would read as an empty file.
std::optional<std::uintmax_t> readableFileSize(const std::filesystem::path& path)
{
    std::error_code error;
    if (path.empty() || !std::filesystem::is_regular_file(path, error))
        return std::nullopt;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    if (error)
        return std::nullopt;
    return size;
}

bool saveAtomically(const std::filesystem::path& path, const std::function<void(ByteStream&)>& writer)
{
    if (path.empty())
        return false;
    try {
        writeFileAtomically(path, writer);
        return true;
    } catch (const std::exception&) {
        return false; // the file operations give the user no result beyond this
    }
}

} // namespace

PatternTrackLoad readChartWhole(ByteStream& in, ChartData& chart, RhythmLibrary* library)
{
    ChartData read(chart.knobs());
    read.copyFrom(chart); // the counts and the voicer's memory go on
    read.clear();
    read.readChartSection(in);
    const PatternTrackLoad track = read.readPatternTrack(in, library);
    chart.adopt(read);
    return track;
}

bool loadChartFile(const std::filesystem::path& path, ChartData& chart, RhythmLibrary* library, Prompter& prompter)
{
    const std::optional<std::uintmax_t> size = readableFileSize(path);
    if (!size)
        return false;
    if (*size == 0) {
        chart.clear(); // an empty chart file is an empty chart
        return true;
    }
    try {
        FileByteStream in(path, FileByteStream::Mode::Read);
        const PatternTrackLoad track = readChartWhole(in, chart, library);
        if (!track.databaseError.empty())
            prompter.message(track.databaseError);
        if (!track.allFound)
            prompter.warning(kMissingPatternsWarning);
        return true;
    } catch (const LibraryError& e) {
        prompter.message(e.what());
    } catch (const std::exception&) {
    }
    return false;
}

bool saveChartFile(const std::filesystem::path& path, const ChartData& chart)
{
    return saveAtomically(path, [&chart](ByteStream& out) {
        const auto guard = chart.lock(); // both sections from one state of the chart
        chart.writeChartSection(out);
        chart.writePatternTrack(out);
    });
}

bool loadSongFile(const std::filesystem::path& path, SongState& state)
{
    const std::optional<std::uintmax_t> size = readableFileSize(path);
    if (!size)
        return false;
    if (*size == 0)
        return true;
    try {
        FileByteStream in(path, FileByteStream::Mode::Read);
        return readSong(in, state).ok;
    } catch (const std::exception&) {
        return false; // the file could not be opened
    }
}

bool saveSongFile(const std::filesystem::path& path, const SongState& state)
{
    return saveAtomically(path, [&state](ByteStream& out) { writeSong(out, state); });
}

} // namespace ptx
