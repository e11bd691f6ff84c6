// Standard MIDI Files as the program meets them from outside: a file the
// user opens or drops on a chord slot. The file is read, every track walked
// to its end or its damage, tick and time converted along the first track,
// and a file that read whole is written and read again.

#include "chords/ChordMidiClip.h"
#include "platform/ByteStreams.h"
#include "realtime/MidiFile.h"
#include "realtime/MidiFileWalker.h"
#include "realtime/MidiTempo.h"
#include "tests/fuzz/FuzzSupport.h"

#include <algorithm>

using namespace ptx;
using namespace ptx::fuzz;

namespace {

std::vector<std::uint8_t> written(const MidiFile& file)
{
    ByteArrayStream out;
    file.write(out);
    return out.takeBytes();
}

// Every event takes at least one byte of its track, so the walk is bounded
// by the bytes read; returns the last tick met.
std::int64_t walk(const MidiFile& file, std::size_t inputSize)
{
    MidiFileWalker walker(file);
    WalkedEvent event;
    std::size_t events = 0;
    std::int64_t lastTick = 0;
    while (walker.next(event)) {
        require(++events <= inputSize, "more events than bytes");
        require(event.tick >= 0, "negative tick");
        lastTick = std::max(lastTick, event.tick);
    }
    return lastTick;
}

void convertTimes(const MidiFile& file, std::int64_t tick)
{
    if (file.tracks.empty())
        return;
    const MidiTrack& conductor = file.tracks.front();
    (void)nextMeter(conductor);
    const std::optional<std::int64_t> millis = tickToMillis(conductor, tick, file.division);
    if (!millis)
        return;
    require(*millis >= 0, "a tick after 0 lies before 0 ms");
    const std::optional<std::int64_t> back = millisToTick(conductor, *millis, file.division);
    require(back && *back <= tick, "tick to ms to tick lands late");
    (void)nearestTickAt(conductor, *millis, file.division);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const Bytes bytes(data, size);
    MidiFile file;
    MemoryByteStream in(bytes);
    const MidiFileStatus status = file.read(in);
    convertTimes(file, walk(file, size));
    try {
        (void)fromMidiClip(bytes);
    } catch (const StreamError&) {
    }
    if (!status.ok())
        return 0;

    const std::vector<std::uint8_t> first = written(file);
    MidiFile again;
    MemoryByteStream reread(first);
    require(again.read(reread).ok(), "a written file does not read");
    require(again.format == file.format && again.division == file.division, "header changed");
    require(again.trackCount() == file.trackCount(), "track count changed");
    for (std::size_t i = 0; i < file.trackCount(); ++i)
        require(again.tracks[i].bytes == file.tracks[i].bytes, "track bytes changed");
    require(written(again) == first, "second writing differs");
    return 0;
}
