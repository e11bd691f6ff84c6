// Chart files (".cht" and the "LastChart.vnc" every instance keeps): the
// chart section and the pattern track, loaded from a file as the editor's
// import does, pattern references resolved in the factory library. A chart
// that loads is saved, loaded into a fresh chart and saved again: both
// files must be equal.

#include "knobs/KnobSet.h"
#include "platform/Prompter.h"
#include "song/ChartData.h"
#include "song/SongFiles.h"
#include "tests/fuzz/FuzzSupport.h"

#include <fstream>
#include <iterator>

using namespace ptx;
using namespace ptx::fuzz;

namespace {

std::vector<std::uint8_t> savedBytes(const ChartData& chart, std::string_view name)
{
    const std::filesystem::path path = scratchDir() / name;
    require(saveChartFile(path, chart), "a loaded chart cannot be saved");
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const KnobSet knobs;
    ChartData chart(knobs);
    ScriptedPrompter prompter;
    if (!loadChartFile(writeScratchFile("chart.cht", Bytes(data, size)), chart, &factoryLibrary(), prompter))
        return 0;

    const std::vector<std::uint8_t> first = savedBytes(chart, "first.cht");
    ChartData again(knobs);
    require(loadChartFile(scratchDir() / "first.cht", again, &factoryLibrary(), prompter),
            "a saved chart does not load");
    require(savedBytes(again, "second.cht") == first, "second saving differs");
    return 0;
}
