#include "song/SongFiles.h"

#include "library/LibraryError.h"
#include "platform/AtomicFile.h"
#include "platform/ByteStreams.h"
#include "platform/Prompter.h"
#include "song/ChartData.h"
#include "platform/RecordingByteStream.h"
#include "song/SongFormat.h"
#include "song/StagedRead.h"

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

void readChartFile(ByteStream& in, ChartData& chart, RhythmLibrary* library, Prompter& prompter)
{
    StagedChartReader reader(&chart);
    reader.readChartSection(in);
    const PatternTrackLoad track = reader.readPatternTrack(in, library);
    if (!track.databaseError.empty())
        prompter.message(track.databaseError);
    if (!track.allFound)
        prompter.warning(kMissingPatternsWarning);
}

} // namespace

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
        // The whole file is read and dropped first; only a file read to its
        // end replaces the chart, so a damaged one leaves it as it was.
        FileByteStream in(path, FileByteStream::Mode::Read);
        RecordingByteStream recording(in);
        StagedChartReader check(nullptr);
        check.readChartSection(recording);
        check.readPatternTrack(recording, library);
        chart.clear();
        MemoryByteStream again(recording.recorded());
        readChartFile(again, chart, library, prompter);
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
