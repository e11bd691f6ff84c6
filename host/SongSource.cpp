/*
 * Turns a song request into the bytes, tempo and first meter the host hands the plug-in. A
 * Workshop opens the rhythm library and builds a song engine around it for this one request. A
 * chart goes into that engine either as parsed text or through the engine's own loader; a song
 * file goes in from its bytes. Tempo and first meter are then read from the engine's chart. The
 * bytes are the stored song file when no Knob assignments are given, otherwise the engine's song
 * state written after the assignments.
 */
#include "host/SongSource.h"

#include "cli/KnobAssignments.h"
#include "library/LibraryPaths.h"
#include "library/RhythmLibrary.h"
#include "platform/ByteStreams.h"
#include "song/SongEngine.h"
#include "song/TextChart.h"
#include "song/TextChartBuilder.h"

#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>

namespace ptx::host {

namespace {

std::vector<std::uint8_t> readFile(const std::filesystem::path& path)
{
    // Opened in binary mode so no newline translation changes the bytes; a file that cannot be
    // opened throws with its path in the message.
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error(path.string() + ": cannot be read");
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string textOf(const std::filesystem::path& path)
{
    const std::vector<std::uint8_t> bytes = readFile(path);
    return {bytes.begin(), bytes.end()};
}

bool hasExtension(const std::filesystem::path& path, const char* extension)
{
    // The extension is lowercased before comparing, so "SONG.TXT" matches ".txt"; the expected
    // extension must therefore be given in lowercase with its dot.
    std::string ext = path.extension().string();
    for (char& c : ext)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext == extension;
}

// The engine and the library it reads patterns from, for one request.
struct Workshop {
    // The engine keeps a raw pointer to the library, so the library is declared first: members are
    // destroyed in reverse order, which destroys the engine before the library.
    std::unique_ptr<RhythmLibrary> library = std::make_unique<RhythmLibrary>();
    std::unique_ptr<SongEngine> engine;

    explicit Workshop(Prompter& prompter)
    {
        LibraryPathOptions options;
        library->OpenLibrary(resolveLibraryPaths(options));
        engine = std::make_unique<SongEngine>(library.get(), prompter);
    }
};

void fillFromChart(Workshop& w, const std::filesystem::path& chart, SongChunk& chunk)
{
    // A .txt chart is parsed and built into the engine's chart, and its tempo is taken from the
    // sketch; any other extension is handed to the engine's loader.
    if (hasExtension(chart, ".txt")) {
        const ChartSketch sketch = TextChartParser().parse(textOf(chart));
        buildChart(sketch, w.engine->chart(), *w.library);
        chunk.tempo = sketch.tempo;
        return;
    }
    if (!w.engine->loadChart(chart))
        throw std::runtime_error(chart.string() + ": not a chart this host can read");
    chunk.tempo = w.engine->chart().settings().value;
}

void fillFromSong(Workshop& w, const std::filesystem::path& song, SongChunk& chunk)
{
    std::vector<std::uint8_t> bytes = readFile(song);
    MemoryByteStream in{std::span<const std::uint8_t>(bytes)};
    const SongLoad load = w.engine->readSong(in);
    if (!load.ok)
        throw std::runtime_error(song.string() + ": " + (load.error.empty() ? "not a song" : load.error));
    chunk.tempo = w.engine->chart().settings().value;
}

} // namespace

SongChunk makeSongChunk(const SongRequest& request, Prompter& prompter)
{
    // Exactly one of song and chart must be set; both empty or both given is refused.
    if (request.song.empty() == request.chart.empty())
        throw std::runtime_error("give either --song or --chart");
    SongChunk chunk;
    // A song without Knob changes goes over exactly as stored.
    const bool bytesAsStored = !request.song.empty() && request.assignments.empty();
    Workshop w(prompter);
    if (request.song.empty())
        fillFromChart(w, request.chart, chunk);
    else
        fillFromSong(w, request.song, chunk);
    const ChartMeter meter = w.engine->chart().meterOf(0);
    chunk.meter = HostMeter{meter.beats, meter.beatValue};
    // The song file is read a second time so the chunk is exactly the stored file; the earlier
    // read into the engine still supplied tempo and meter.
    if (bytesAsStored) {
        chunk.bytes = readFile(request.song);
        return chunk;
    }
    // Assignments go into the engine's knobs before writeSong, so the written state carries them.
    cli::applyKnobAssignments(w.engine->knobs(), request.assignments);
    ByteArrayStream out;
    w.engine->writeSong(out);
    chunk.bytes = out.bytes();
    return chunk;
}

} // namespace ptx::host
