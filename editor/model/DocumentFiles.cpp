/*
 * Reads a song, a binary chart or a text chart from disk into the engine and returns either
 * success or a message for the user. Each loader first pulls the whole file into memory through
 * readWhole, which refuses anything that is not a regular file or is larger than 64 MiB. It then
 * parses the bytes from a MemoryByteStream, and refusals and exceptions become a DocumentLoad
 * whose error starts with "File: " and the path. loadDocument picks the loader from the extension,
 * or from a kind the caller names.
 */
#include "editor/model/DocumentFiles.h"

#include "library/LibraryError.h"
#include "platform/ByteStreams.h"
#include "platform/Prompter.h"
#include "song/SongEngine.h"
#include "song/SongFormat.h"
#include "song/SongFiles.h"
#include "song/TextChart.h"
#include "song/TextChartBuilder.h"

#include <algorithm>
#include <fstream>
#include <system_error>
#include <vector>

namespace ptx::editor {

namespace {

// 64 << 20 is 67108864 bytes; a larger file is refused before any byte is read.
constexpr std::uintmax_t kMaxDocumentBytes = 64u << 20;

struct FileBytes {
    std::vector<std::uint8_t> bytes;
    std::string error;
};

FileBytes readWhole(const std::filesystem::path& path)
{
    FileBytes file;
    std::error_code ec;
    // A directory, a missing path and a failed status query all give the not-found message.
    if (!std::filesystem::is_regular_file(path, ec)) {
        file.error = notFoundMessage(path);
        return file;
    }
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    if (ec || size > kMaxDocumentBytes) {
        file.error = "File: " + path.string() + "  - " + (ec ? ec.message() : "too large to be a song or chart.");
        return file;
    }
    std::ifstream in(path, std::ios::binary);
    // The buffer is sized from file_size, so a short read fails the whole read and gives the
    // cannot-be-read message.
    file.bytes.resize(static_cast<std::size_t>(size));
    if (!in.read(reinterpret_cast<char*>(file.bytes.data()), std::streamsize(file.bytes.size())))
        file.error = "File: " + path.string() + "  - cannot be read.";
    return file;
}

std::string withPath(const std::filesystem::path& path, const std::string& reason)
{
    return "File: " + path.string() + "  - " + reason;
}

DocumentLoad loadSong(SongEngine& engine, const std::filesystem::path& path)
{
    const FileBytes file = readWhole(path);
    if (!file.error.empty())
        return {false, file.error};
    if (file.bytes.empty())
        return {true, {}}; // an empty song file changes nothing
    // What the read finds is kept: a refused song says it in its error, a
    // song taken over tells the user as the engine would.
    ScriptedPrompter said;
    MemoryByteStream in{std::span<const std::uint8_t>(file.bytes)};
    // readSong reports through the scratch prompter rather than the engine's, so its texts can be
    // routed once the outcome is known. On success, warnings stay warnings and every other text
    // becomes a message on the engine's prompter. On failure, the texts are joined with newlines
    // into the error.
    const SongLoad load = engine.readSong(in, said);
    std::string text;
    for (const ScriptedPrompter::Shown& shown : said.shown()) {
        if (load.ok && shown.kind == ScriptedPrompter::Kind::Warning)
            engine.prompter().warning(shown.text);
        else if (load.ok)
            engine.prompter().message(shown.text);
        else
            text += (text.empty() ? "" : "\n") + shown.text;
    }
    if (load.ok)
        return {true, {}};
    // The reason prefers the collected texts, then the reader's own error, then "not a song."; a
    // failed read with neither gives "File: <path>  - not a song.".
    return {false, withPath(path, !text.empty() ? text : load.error.empty() ? "not a song." : load.error)};
}

DocumentLoad loadChart(SongEngine& engine, RhythmLibrary* library, const std::filesystem::path& path)
{
    const FileBytes file = readWhole(path);
    if (!file.error.empty())
        return {false, file.error};
    try {
        ChartData& chart = engine.chart();
        // Unlike a song, an empty chart file is a successful read that clears the chart.
        if (file.bytes.empty()) {
            chart.clear();
            return {true, {}};
        }
        MemoryByteStream in{std::span<const std::uint8_t>(file.bytes)};
        const PatternTrackLoad track = readChartWhole(in, chart, library);
        // A database problem and missing patterns are reported to the user but do not fail the
        // load.
        if (!track.databaseError.empty())
            engine.prompter().message(track.databaseError);
        if (!track.allFound)
            engine.prompter().warning(kMissingPatternsWarning);
        return {true, {}};
    } catch (const std::exception& error) {
        return {false, withPath(path, error.what())};
    }
}

DocumentLoad loadTextChart(SongEngine& engine, RhythmLibrary* library, const std::filesystem::path& path)
{
    const FileBytes file = readWhole(path);
    if (!file.error.empty())
        return {false, file.error};
    if (library == nullptr)
        return {false, withPath(path, "a text chart needs the rhythm library, which is not open.")};
    try {
        const std::string_view text(reinterpret_cast<const char*>(file.bytes.data()), file.bytes.size());
        // The text is parsed completely before buildChart is called, so a parse exception leaves
        // the chart untouched.
        buildChart(TextChartParser{}.parse(text), engine.chart(), *library);
        return {true, {}};
    } catch (const std::exception& error) {
        return {false, withPath(path, error.what())};
    }
}

} // namespace

std::string notFoundMessage(const std::filesystem::path& path) { return "File: " + path.string() + "  - not found."; }

DocumentKind documentKindOf(const std::filesystem::path& path)
{
    std::string ext = path.extension().string();
    // Lowercased so that .PTX and .Txt match; a path without an extension gives an empty string
    // and so counts as a chart.
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    if (ext == ".ptx")
        return DocumentKind::Song;
    if (ext == ".txt")
        return DocumentKind::TextChart;
    return DocumentKind::Chart;
}

DocumentLoad loadDocument(SongEngine& engine, RhythmLibrary* library, const std::filesystem::path& path)
{
    return loadDocument(engine, library, path, documentKindOf(path));
}

DocumentLoad loadDocument(SongEngine& engine, RhythmLibrary* library, const std::filesystem::path& path,
                          DocumentKind kind)
{
    switch (kind) {
    case DocumentKind::Song: return loadSong(engine, path);
    case DocumentKind::TextChart: return loadTextChart(engine, library, path);
    // Chart, and any value outside the enumeration, falls through to the chart loader after the
    // switch.
    case DocumentKind::Chart: break;
    }
    return loadChart(engine, library, path);
}

} // namespace ptx::editor
