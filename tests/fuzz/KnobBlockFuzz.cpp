// The knob block as the song state, the chunk and every knob file carry it.
// The first byte chooses the storage mask. A block that reads whole is
// written, read into a fresh knob set and written again: both writings
// must be equal.

#include "tests/fuzz/FuzzSupport.h"
#include "tests/fuzz/KnobFuzz.h"

using namespace ptx;
using namespace ptx::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Bytes bytes(data, size);
    const std::uint32_t mask = kStorageMasks[takeChoice(bytes, kStorageMasks.size())];
    KnobSet knobs(KnobCatalog::instance(), &presetRegistry());
    try {
        MemoryByteStream in(bytes);
        readKnobBlock(in, knobs, mask);
    } catch (const StreamError&) {
        return 0;
    }

    const std::vector<std::uint8_t> first = knobBlock(knobs, mask);
    KnobSet again(KnobCatalog::instance(), &presetRegistry());
    MemoryByteStream reread(first);
    readKnobBlock(reread, again, mask); // a block we wrote must not throw
    require(knobBlock(again, mask) == first, "second writing differs");
    return 0;
}
