// Plain-text chord charts: parsed into a sketch, and a sketch that parses
// built into a chart with its patterns looked up in the factory library.
// Whatever the text, the parser either gives a sketch within the chart's
// bounds or a TextChartError; a failed build leaves the chart as it was.

#include "knobs/KnobSet.h"
#include "library/LibraryError.h"
#include "platform/ByteStreams.h"
#include "song/ChartData.h"
#include "song/TextChart.h"
#include "song/TextChartBuilder.h"
#include "tests/fuzz/FuzzSupport.h"

using namespace ptx;
using namespace ptx::fuzz;

namespace {

std::vector<std::uint8_t> chartBytes(const ChartData& chart)
{
    ByteArrayStream out;
    chart.writeChartSection(out);
    chart.writePatternTrack(out);
    return out.takeBytes();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    ChartSketch sketch;
    try {
        sketch = TextChartParser().parse(text);
    } catch (const TextChartError&) {
        return 0;
    }
    require(sketch.songLength >= 1 && sketch.songLength <= kMaxTextChartMeasures, "song length out of bounds");
    require(!sketch.meters.empty() && sketch.meters.front().measure == 0, "no meter at the start");

    const KnobSet knobs;
    ChartData chart(knobs);
    const std::vector<std::uint8_t> empty = chartBytes(chart);
    try {
        buildChart(sketch, chart, factoryLibrary());
    } catch (const TextChartError&) {
        require(chartBytes(chart) == empty, "a failed build changed the chart");
    }
    return 0;
}
