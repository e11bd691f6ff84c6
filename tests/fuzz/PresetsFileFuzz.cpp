// The presets file ("Presets.vnp"): the four preset libraries read from
// disk, then every preset applied to a knob set as the panels apply them. A
// file that loads is written, read into a fresh registry and written again:
// both writings must be equal.

#include "knobs/KnobSet.h"
#include "knobs/PresetRegistryStore.h"
#include "platform/ByteStreams.h"
#include "tests/fuzz/FuzzSupport.h"

using namespace ptx;
using namespace ptx::fuzz;

namespace {

std::vector<std::uint8_t> written(const PresetRegistryStore& registry)
{
    ByteArrayStream out;
    registry.write(out);
    return out.takeBytes();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    PresetRegistryStore registry;
    std::string error;
    const bool ok = registry.load(writeScratchFile("Presets.vnp", Bytes(data, size)), &error);
    require(ok || !error.empty(), "a damaged presets file without a reason");

    KnobSet knobs(KnobCatalog::instance(), &registry);
    for (PresetStore& library : registry.libraries())
        for (const std::string& name : library.names()) {
            library.applyPreset(knobs, name);
            require(library.equalsPreset(name, knobs), "an applied preset differs from itself");
        }
    if (!ok)
        return 0;

    const std::vector<std::uint8_t> first = written(registry);
    PresetRegistryStore again;
    MemoryByteStream reread(first);
    again.read(reread); // a file we wrote must not throw
    require(written(again) == first, "second writing differs");
    return 0;
}
