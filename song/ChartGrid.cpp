/*
 * Converts between grid positions and ticks while walking forward through the meter changes. The
 * cursor keeps the index of the change it stands in and that change's start tick. Look-ups move
 * the cursor forward; a look-up earlier than its current change rewinds it to change 0 at tick 0.
 * tickOf steps by measure number and positionOf by tick, and both use nextChangeTick to reach the
 * next change's start. With no changes at all, tickOf uses the default meter, while positionOf
 * returns the zero position with no remainder.
 */
#include "song/ChartGrid.h"

namespace ptx {

namespace {
// Value-initialized, so 4/4 with four slots per measure.
constexpr ChartMeter kDefaultMeter{};
} // namespace

ChartGridCursor::ChartGridCursor(std::span<const MeterChangeEntry> changes, std::int32_t tpq) noexcept
    : changes_(changes)
    , tpq_(tpq)
{
}

void ChartGridCursor::rewind() noexcept
{
    index_ = 0;
    start_ = 0;
}

ChartMeter ChartGridCursor::meter() const noexcept
{
    return changes_.empty() ? kDefaultMeter : changes_[index_].meter;
}

std::int64_t ChartGridCursor::nextChangeTick() const noexcept
{
    // Precondition: index_ + 1 < changes_.size(), which both callers check first. For example, at
    // tpq 240 with 3/4 at measure 0 and a change at measure 5, each measure lasts 240·3·4/4 = 720
    // ticks, so the next change starts 3600 ticks after start_.
    const MeterChangeEntry& here = changes_[index_];
    return start_ + chartMeasureTicks(here.meter, tpq_) * (changes_[index_ + 1].measure - here.measure);
}

std::int32_t ChartGridCursor::tickOf(ChartPosition p) noexcept
{
    // Negative measures and slots count as 0.
    const int measure = std::max<int>(p.measure, 0);
    const int slot = std::max<int>(p.slot, 0);
    if (changes_.empty())
        return saturateTick(chartMeasureTicks(kDefaultMeter, tpq_) * measure + chartSlotTicks(kDefaultMeter, tpq_) * slot);
    // The cursor can only step forward, so an earlier measure restarts from the first change.
    if (measure < changes_[index_].measure)
        rewind();
    while (index_ + 1 < changes_.size() && measure >= changes_[index_ + 1].measure) {
        start_ = nextChangeTick();
        ++index_;
    }
    const ChartMeter m = meter();
    // The sum is formed in int64 and then clamped into int32. For 3/4 in three slots at tpq 240,
    // measure 2 slot 1 gives 720·2 + 240·1 = 1680.
    return saturateTick(start_ + chartMeasureTicks(m, tpq_) * (measure - changes_[index_].measure)
                        + chartSlotTicks(m, tpq_) * slot);
}

PositionAndRemainder ChartGridCursor::positionOf(std::int32_t tick) noexcept
{
    // Negative ticks count as tick 0.
    const std::int64_t t = std::max(tick, 0);
    if (changes_.empty())
        return {};
    if (t < start_)
        rewind();
    while (index_ + 1 < changes_.size() && t >= nextChangeTick()) {
        start_ = nextChangeTick();
        ++index_;
    }
    const MeterChangeEntry& change = changes_[index_];
    const std::int64_t d = chartMeasureTicks(change.meter, tpq_);
    const std::int64_t perSlot = chartSlotTicks(change.meter, tpq_);
    // (t - start_) / d counts the whole measures past the change, and the remainder is the offset
    // inside the current measure.
    const std::int64_t offset = (t - start_) % d;
    // A measure that does not split evenly leaves a rest after its last
    // slot: it belongs to the last slot.
    const std::int64_t slot = std::min<std::int64_t>(offset / perSlot, change.meter.division - 1);
    PositionAndRemainder result;
    // The measure is capped at the int16 maximum rather than wrapping.
    result.position.measure = static_cast<std::int16_t>(
        std::min<std::int64_t>(change.measure + (t - start_) / d, std::numeric_limits<std::int16_t>::max()));
    result.position.slot = static_cast<std::int16_t>(slot);
    // Only the last slot can have a remainder of perSlot or more. For 4/4 in seven slots at tpq
    // 240, d is 960 and perSlot is 137, so tick 959 lands in slot 6 with remainder 137.
    result.remainder = static_cast<std::int32_t>(offset - slot * perSlot);
    return result;
}

} // namespace ptx
