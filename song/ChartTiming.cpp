// Positions and ticks. The grid is the list of meter changes: from each
// change to the next one every measure lasts tpq × beats × 4 / beat value
// ticks, cut into `division` slots of equal length; the last meter goes on
// without end, so positions and ticks past the song convert too. Every
// divisor is at least 1, for any meter and any tpq, and sums run in 64 bits
// and saturate at the int32 range.

#include "song/ChartData.h"

#include <algorithm>
#include <limits>

namespace ptx {

namespace {

using Guard = std::lock_guard<std::recursive_mutex>;

std::int64_t measureTicks(const ChartMeter& meter, std::int32_t tpq) noexcept
{
    const std::int64_t ticks = std::int64_t{std::max(tpq, 1)} * meter.beats * 4 / std::max<int>(meter.beatValue, 1);
    return std::max<std::int64_t>(ticks, 1);
}

std::int64_t slotTicks(const ChartMeter& meter, std::int32_t tpq) noexcept
{
    return std::max<std::int64_t>(measureTicks(meter, tpq) / std::max<int>(meter.division, 1), 1);
}

std::int32_t saturate(std::int64_t value) noexcept
{
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(
        value, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

constexpr ChartMeter kDefaultMeter{};

} // namespace

bool ChartData::isValidUnlocked(ChartPosition p) const noexcept
{
    if (p.measure < 0 || p.measure >= songLength_ || static_cast<std::size_t>(p.measure) >= measures_.size())
        return false;
    return p.slot >= 0 && p.slot < measures_[static_cast<std::size_t>(p.measure)].meter.division;
}

ChartMeter ChartData::meterOfUnlocked(int measure) const noexcept
{
    if (measures_.empty())
        return kDefaultMeter;
    const auto last = static_cast<int>(measures_.size()) - 1;
    return measures_[static_cast<std::size_t>(std::clamp(measure, 0, last))].meter;
}

std::int32_t ChartData::tickOfUnlocked(ChartPosition p, std::int32_t tpq) const noexcept
{
    const int measure = std::max<int>(p.measure, 0);
    const int slot = std::max<int>(p.slot, 0);
    std::int64_t start = 0;
    for (std::size_t i = 0; i < meterChanges_.size(); ++i) {
        const MeterChangeEntry& change = meterChanges_[i];
        const std::int64_t d = measureTicks(change.meter, tpq);
        const bool last = i + 1 == meterChanges_.size();
        if (last || measure < meterChanges_[i + 1].measure)
            return saturate(start + d * (measure - change.measure) + slotTicks(change.meter, tpq) * slot);
        start += d * (meterChanges_[i + 1].measure - change.measure);
    }
    return saturate(measureTicks(kDefaultMeter, tpq) * measure + slotTicks(kDefaultMeter, tpq) * slot);
}

PositionAndRemainder ChartData::positionOfUnlocked(std::int32_t tick, std::int32_t tpq) const noexcept
{
    const std::int64_t t = std::max(tick, 0);
    std::int64_t start = 0;
    for (std::size_t i = 0; i < meterChanges_.size(); ++i) {
        const MeterChangeEntry& change = meterChanges_[i];
        const std::int64_t d = measureTicks(change.meter, tpq);
        const bool last = i + 1 == meterChanges_.size();
        const std::int64_t end = last ? 0 : start + d * (meterChanges_[i + 1].measure - change.measure);
        if (!last && t >= end) {
            start = end;
            continue;
        }
        const std::int64_t perSlot = slotTicks(change.meter, tpq);
        const std::int64_t offset = (t - start) % d;
        // A measure that does not split evenly leaves a rest after its last
        // slot: it belongs to the last slot.
        const std::int64_t slot = std::min<std::int64_t>(offset / perSlot, change.meter.division - 1);
        PositionAndRemainder result;
        result.position.measure = static_cast<std::int16_t>(
            std::min<std::int64_t>(change.measure + (t - start) / d, std::numeric_limits<std::int16_t>::max()));
        result.position.slot = static_cast<std::int16_t>(slot);
        result.remainder = static_cast<std::int32_t>(offset - slot * perSlot);
        return result;
    }
    return {};
}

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
    return saturate(slotTicks(meterOfUnlocked(measure), tpq));
}

std::int32_t ChartData::ticksPerBeat(int measure, std::int32_t tpq) const noexcept
{
    Guard guard(mutex_);
    const ChartMeter meter = meterOfUnlocked(measure);
    return saturate(std::max<std::int64_t>(std::int64_t{std::max(tpq, 1)} * 4 / meter.beatValue, 1));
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
