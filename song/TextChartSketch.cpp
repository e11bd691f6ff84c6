/*
 * Answers measure questions about a ChartSketch from its ordered meter changes, with 4/4 at
 * division 4 before the first change.
 */
#include "song/TextChartSketch.h"

#include "strum/PatternData.h"

#include <algorithm>

namespace ptx {

SketchMeter ChartSketch::meterOf(int measure) const noexcept
{
    // The changes are in measure order: the last one at or before the measure.
    const auto after = std::partition_point(meters.begin(), meters.end(),
                                            [measure](const SketchMeterChange& c) { return c.measure <= measure; });
    // partition_point relies on meters being sorted by measure.
    return after == meters.begin() ? SketchMeter{} : (after - 1)->meter;
}

std::int32_t ChartSketch::measureTicks(const SketchMeter& meter) noexcept
{
    // 4/4 gives 240 × 4 × 4 / 4 = 960 and 6/8 gives 720; beatValue is held to at least 1.
    return kSongTicksPerQuarter * 4 * meter.beats / std::max<std::int32_t>(meter.beatValue, 1);
}

std::int32_t ChartSketch::tickOfMeasure(int measure) const noexcept
{
    std::int32_t tick = 0;
    int from = 0;
    SketchMeter meter;
    for (const SketchMeterChange& change : meters) {
        // A change at the measure itself does not affect where that measure starts.
        if (change.measure >= measure)
            break;
        tick += measureTicks(meter) * (change.measure - from);
        from = change.measure;
        meter = change.meter;
    }
    return tick + measureTicks(meter) * (measure - from);
}

} // namespace ptx
