// The output block that songs and the plug-in's chunk carry (output name
// and item, a hosted instrument's bank, the editor's size). A block that
// reads is written and read back equal.

#include "platform/ByteStreams.h"
#include "plugin/outputs/OutputBlock.h"
#include "tests/fuzz/FuzzSupport.h"

using namespace ptx;
using namespace ptx::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    OutputBlock block;
    try {
        MemoryByteStream in(Bytes(data, size));
        block = readOutputBlock(in);
    } catch (const StreamError&) {
        return 0;
    }
    require(block.name.size() <= kMaxOutputNameLength, "name beyond its bound");

    ByteArrayStream out;
    writeOutputBlock(out, block);
    MemoryByteStream reread(out.bytes());
    require(readOutputBlock(reread) == block, "a written block reads back different");
    return 0;
}
