// The song state as a whole instance takes it: the plug-in's chunk (the
// host's memory, read first into a scratch engine, then into the instance,
// and its output block taken apart) and a song file loaded by the engine.
// The first byte chooses the form. Whatever an engine read, it saves, and
// a second engine that reads the saved state saves the same bytes.

#include "platform/ByteStreams.h"
#include "platform/Prompter.h"
#include "plugin/outputs/OutputBlock.h"
#include "song/SongEngine.h"
#include "song/SongState.h"
#include "tests/fuzz/FuzzSupport.h"

using namespace ptx;
using namespace ptx::fuzz;

namespace {

std::vector<std::uint8_t> saved(const SongEngine& engine)
{
    ByteArrayStream out;
    engine.writeSong(out);
    return out.takeBytes();
}

bool readChunk(SongEngine& engine, Bytes bytes)
{
    MemoryByteStream in(bytes);
    return engine.readSong(in).ok;
}

// As the plug-in does: a chunk reaches the instance only after a scratch
// engine read it whole; then its output block is applied.
bool loadChunk(SongEngine& instance, Bytes bytes)
{
    ScriptedPrompter scratchPrompter;
    SongEngine scratch(&factoryLibrary(), scratchPrompter);
    if (!readChunk(scratch, bytes))
        return false;
    require(readChunk(instance, bytes), "a chunk the scratch engine read is refused");
    const std::optional<SongExtensionBlock>& extension = instance.extension();
    if (extension && extension->tag == kOutputBlockTag) {
        try {
            MemoryByteStream in(extension->bytes);
            (void)readOutputBlock(in);
        } catch (const StreamError&) {
        }
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Bytes bytes(data, size);
    const bool songFile = takeChoice(bytes, 2) == 1;
    ScriptedPrompter prompter;
    SongEngine engine(&factoryLibrary(), prompter);
    const bool ok = songFile ? engine.loadSong(writeScratchFile("song.ptx", bytes)) : loadChunk(engine, bytes);
    if (!ok)
        return 0;

    const std::vector<std::uint8_t> first = saved(engine);
    ScriptedPrompter againPrompter;
    SongEngine again(&factoryLibrary(), againPrompter);
    require(readChunk(again, first), "a saved state does not read");
    require(saved(again) == first, "second saving differs");
    return 0;
}
