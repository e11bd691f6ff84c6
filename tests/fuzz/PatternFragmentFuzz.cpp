// The chart view's pattern fragment ("PXPattern format") as the clipboard or
// a drop hands it over, references resolved in the factory library. A
// fragment that reads is written, read and written again: both writings
// must be equal.

#include "library/LibraryError.h"
#include "platform/ByteStream.h"
#include "song/ChartFragments.h"
#include "strum/PatternData.h"
#include "tests/fuzz/FuzzSupport.h"

using namespace ptx;
using namespace ptx::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::vector<std::pair<Pattern, std::int32_t>> patterns;
    try {
        patterns = readPatternFragment(Bytes(data, size), &factoryLibrary());
    } catch (const StreamError&) {
        return 0;
    } catch (const PatternDataError&) {
        return 0;
    }
    require(patterns.size() <= kMaxFragmentItems, "more items than a fragment holds");

    const std::vector<std::uint8_t> first = writePatternFragment(patterns);
    require(writePatternFragment(readPatternFragment(first, &factoryLibrary())) == first,
            "second writing differs");
    return 0;
}
