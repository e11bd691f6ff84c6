// Knob files ("Defaults.vnk", "UserDefaults.vnk", "LastKnobs.vnk",
// "Globals.vnk") loaded from disk through the buffered file stream; the
// first byte chooses the file's mask. A file that loads is saved, loaded
// into a fresh knob set and saved again: both files must be equal.

#include "knobs/KnobFiles.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tests/fuzz/KnobFuzz.h"

#include <fstream>
#include <iterator>

using namespace ptx;
using namespace ptx::fuzz;

namespace {

std::vector<std::uint8_t> savedBytes(const KnobSet& knobs, std::uint32_t mask, std::string_view name)
{
    const std::filesystem::path path = scratchDir() / name;
    require(saveKnobFile(path, knobs, mask), "a loaded knob file cannot be saved");
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Bytes bytes(data, size);
    const std::uint32_t mask = kStorageMasks[takeChoice(bytes, kStorageMasks.size())];
    KnobSet knobs(KnobCatalog::instance(), &presetRegistry());
    std::string error;
    if (!loadKnobFile(writeScratchFile("knobs.vnk", bytes), knobs, mask, &error)) {
        require(bytes.empty() || !error.empty(), "a damaged knob file without a reason");
        return 0;
    }

    const std::vector<std::uint8_t> first = savedBytes(knobs, mask, "first.vnk");
    KnobSet again(KnobCatalog::instance(), &presetRegistry());
    require(loadKnobFile(scratchDir() / "first.vnk", again, mask), "a saved knob file does not load");
    require(savedBytes(again, mask, "second.vnk") == first, "second saving differs");
    return 0;
}
