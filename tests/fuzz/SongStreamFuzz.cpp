// The song stream: the format of song files and of the plug-in's chunk, read
// through the format's own view of an instance (knobs, chart, current
// pattern, bank, layout, output block) with pattern references resolved in
// the factory library. A song that reads is written, read into a fresh
// instance and written again: both writings must be equal.

#include "knobs/KnobSet.h"
#include "platform/ByteStreams.h"
#include "platform/Prompter.h"
#include "song/ChartData.h"
#include "song/SongFormat.h"
#include "song/SongState.h"
#include "strum/Pattern.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tests/song/SongMembers.h"

using namespace ptx;
using namespace ptx::fuzz;

namespace {

// Starts as an engine does (song/SongEngine.cpp): the current pattern's
// length computed, instant playback on; an old song leaves both as they are.
struct Instance : test::SongMembers {
    Instance() : SongMembers(&factoryLibrary())
    {
        currentPattern.computeLength();
        instant = true;
    }

    std::vector<std::uint8_t> written() const
    {
        ByteArrayStream out;
        writeSong(out, state);
        return out.takeBytes();
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Instance song;
    MemoryByteStream in(Bytes(data, size));
    const SongLoad load = readSong(in, song.state);
    if (!load.ok || load.nothing)
        return 0;

    // A song without a chart section leaves the instance's chart as it was,
    // voiced with the Knobs from before the song's; read back, the written
    // chart is voiced with the song's. Compared from the chart voiced so.
    if (song.chart.loadCount() == 0)
        song.chart.revoiceAll();
    const std::vector<std::uint8_t> first = song.written();
    Instance again;
    MemoryByteStream reread(first);
    const SongLoad second = readSong(reread, again.state);
    require(second.ok && !second.nothing, "a written song does not read");
    require(again.written() == first, "second writing differs");
    return 0;
}
