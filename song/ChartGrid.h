#pragma once
// The chart's tick grid: from each meter change to the next, every measure
// lasts tpq × beats × 4 / beat value ticks, cut into `division` slots of
// equal length; the last meter goes on without end. The two lengths below
// are the whole rule (ChartData's tickOf and positionOf use them too);
// every divisor is at least 1, for any meter and any tpq.
//
// ChartGridCursor converts between positions and ticks for a renderer that
// moves forward through the song: it remembers the meter change it stands
// in, so a walk over the whole song costs one step per meter change rather
// than a search from the start for every look-up. Going backwards is
// allowed; it starts again from the first change. It reads the chart's
// meter changes without the lock: the caller holds it for the cursor's
// whole life. [any]

#include "song/ChartPosition.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <span>

namespace ptx {

constexpr std::int64_t chartMeasureTicks(const ChartMeter& meter, std::int32_t tpq) noexcept
{
    const std::int64_t ticks = std::int64_t{std::max(tpq, 1)} * meter.beats * 4 / std::max<int>(meter.beatValue, 1);
    return std::max<std::int64_t>(ticks, 1);
}

constexpr std::int64_t chartSlotTicks(const ChartMeter& meter, std::int32_t tpq) noexcept
{
    return std::max<std::int64_t>(chartMeasureTicks(meter, tpq) / std::max<int>(meter.division, 1), 1);
}

constexpr std::int32_t saturateTick(std::int64_t value) noexcept
{
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

class ChartGridCursor {
public:
    // `changes` in measure order, the first at measure 0 (ChartData keeps
    // them so); empty means 4/4 throughout.
    ChartGridCursor(std::span<const MeterChangeEntry> changes, std::int32_t tpq) noexcept;

    // As ChartData::tickOf.
    std::int32_t tickOf(ChartPosition p) noexcept;
    // As ChartData::positionOf.
    PositionAndRemainder positionOf(std::int32_t tick) noexcept;

private:
    void rewind() noexcept;
    ChartMeter meter() const noexcept;
    std::int64_t nextChangeTick() const noexcept; // of change index_ + 1

    std::span<const MeterChangeEntry> changes_;
    std::int32_t tpq_;
    std::size_t index_ = 0;
    std::int64_t start_ = 0; // tick of change index_
};

} // namespace ptx
