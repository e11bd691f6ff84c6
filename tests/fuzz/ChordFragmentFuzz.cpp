// The chart view's chord fragment ("PXSong format") as the clipboard or a
// drop hands it over. A fragment that reads is written, read and written
// again: both writings must be equal.

#include "song/ChartFragments.h"
#include "platform/ByteStream.h"
#include "tests/fuzz/FuzzSupport.h"

using namespace ptx;
using namespace ptx::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::vector<std::pair<Chord, std::int32_t>> chords;
    try {
        chords = readChordFragment(Bytes(data, size));
    } catch (const StreamError&) {
        return 0;
    }
    require(chords.size() <= kMaxFragmentItems, "more items than a fragment holds");

    const std::vector<std::uint8_t> first = writeChordFragment(chords);
    require(writeChordFragment(readChordFragment(first)) == first, "second writing differs");
    return 0;
}
