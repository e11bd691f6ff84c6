#pragma once
// ChordCursor: chord tracking for a song rendered alone. It follows the song
// position with the chord tracker's rules (the chord in force knob 76 ms
// ahead of the position takes over when it starts later than the current
// one; the push offset is taken once and kept while knob 76 stays) but walks
// the chart's chord entries forward with a cursor instead of looking each
// position up under the chart lock, and it can tell the tick from which the
// next chord takes over, so the renderer follows only where something
// happens. Positions only move forward here: an offline render never jumps.
//
// The caller holds the chart lock for the cursor's whole life. [any]

#include "realtime/TimeTypes.h"
#include "song/ChartGrid.h"

#include <cstddef>
#include <cstdint>

namespace ptx {

class ChartData;
class KnobSet;
class RtContext;
struct ChordEntry;

class ChordCursor {
public:
    ChordCursor(const ChartData& chart, const KnobSet& knobs) noexcept;

    // Follows the host tick `hostTick` of `context`; the entry that comes
    // into force, or null when the chord stays.
    const ChordEntry* follow(Tick hostTick, const RtContext& context) noexcept;

    // Whether the push offset is known (after the first follow).
    bool started() const noexcept { return started_; }
    // The first host tick whose follow brings the next chord in; kEndOfTime
    // after the last one. Meaningful once started().
    Tick nextChange() const noexcept { return nextChange_; }

private:
    std::int32_t startOf(std::size_t entry) noexcept;
    void findNextChange(std::int32_t ticksPerQuarter) noexcept;

    const ChartData& chart_;
    const KnobSet& knobs_;
    ChartGridCursor grid_;
    std::size_t index_ = 0;           // the entry in force at the last follow
    std::int32_t currentStart_ = 0;   // its start and the next entry's (240 per quarter)
    std::int32_t nextStart_ = 0;
    std::int32_t currentTick_ = -1;   // the start of the chord taken last
    bool haveChord_ = false;
    bool started_ = false;
    std::int32_t knobMs_ = 0;
    Tick push_{0};
    Tick nextChange_ = kEndOfTime;
};

} // namespace ptx
