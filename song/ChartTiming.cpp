// Positions and ticks on the chart's grid (song/ChartGrid.h): positions
// and ticks past the song convert too. Sums run in 64 bits and saturate at
// the int32 range.

#include "song/ChartData.h"
#include "song/ChartGrid.h"

#include <algorithm>
#include <limits>

namespace ptx {

namespace {

using Guard = std::lock_guard<std::recursive_mutex>;

// A default-constructed meter, given by meterOfUnlocked when the chart holds no measures at all.
constexpr ChartMeter kDefaultMeter{};

} // namespace

// Runs without taking mutex_, as tickOf and positionOf call their unlocked forms once they hold
// it. A position is valid only inside both songLength_ and the stored measures, with its slot
// below that measure's division.
bool ChartData::isValidUnlocked(ChartPosition p) const noexcept
{
    if (p.measure < 0 || p.measure >= songLength_ || static_cast<std::size_t>(p.measure) >= measures_.size())
        return false;
    return p.slot >= 0 && p.slot < measures_[static_cast<std::size_t>(p.measure)].meter.division;
}

// Measures outside the stored range take the nearest stored meter: with 8 measures, measure -3
// reads measure 0 and measure 20 reads measure 7.
ChartMeter ChartData::meterOfUnlocked(int measure) const noexcept
{
    if (measures_.empty())
        return kDefaultMeter;
    const auto last = static_cast<int>(measures_.size()) - 1;
    return measures_[static_cast<std::size_t>(std::clamp(measure, 0, last))].meter;
}

// Each call builds a fresh grid cursor over meterChanges_, so no cursor state carries over between
// conversions.
std::int32_t ChartData::tickOfUnlocked(ChartPosition p, std::int32_t tpq) const noexcept
{
    return ChartGridCursor(meterChanges_, tpq).tickOf(p);
}

PositionAndRemainder ChartData::positionOfUnlocked(std::int32_t tick, std::int32_t tpq) const noexcept
{
    return ChartGridCursor(meterChanges_, tpq).positionOf(tick);
}

// Takes no lock itself. At the last slot it moves to slot 0 of the next measure, but at the
// largest int16 measure it returns the position unchanged instead of overflowing.
ChartPosition ChartData::slotAfter(ChartPosition p) const noexcept
{
    if (p.slot + 1 < meterOfUnlocked(p.measure).division)
        return {p.measure, static_cast<std::int16_t>(p.slot + 1)};
    if (p.measure == std::numeric_limits<std::int16_t>::max())
        return p;
    return {static_cast<std::int16_t>(p.measure + 1), 0};
}

std::int32_t ChartData::ticksPerSlot(int measure, std::int32_t tpq) const noexcept
{
    Guard guard(mutex_);
    return saturateTick(chartSlotTicks(meterOfUnlocked(measure), tpq));
}

std::int32_t ChartData::ticksPerBeat(int measure, std::int32_t tpq) const noexcept
{
    Guard guard(mutex_);
    const ChartMeter meter = meterOfUnlocked(measure);
    // A beat is four quarters over the beat value: tpq 240 in 6/8 gives 240 × 4 / 8 = 120 ticks. A
    // tpq below 1 counts as 1, and the result is at least 1 tick.
    return saturateTick(std::max<std::int64_t>(std::int64_t{std::max(tpq, 1)} * 4 / meter.beatValue, 1));
}

std::int32_t ChartData::tickOf(ChartPosition p, std::int32_t tpq) const noexcept
{
    Guard guard(mutex_);
    return tickOfUnlocked(p, tpq);
}

PositionAndRemainder ChartData::positionOf(std::int32_t tick, std::int32_t tpq) const noexcept
{
    Guard guard(mutex_);
    return positionOfUnlocked(tick, tpq);
}

} // namespace ptx
