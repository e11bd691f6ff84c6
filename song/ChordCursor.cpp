#include "song/ChordCursor.h"

#include "knobs/KnobSet.h"
#include "platform/MulDiv.h"
#include "realtime/RtContext.h"
#include "song/ChartData.h"
#include "song/ChordTracker.h"

#include <algorithm>
#include <climits>

namespace ptx {

namespace {
constexpr int kPushTime = 76; // CHPs, ms
constexpr std::int32_t kNoEntry = INT32_MAX;
} // namespace

ChordCursor::ChordCursor(const ChartData& chart, const KnobSet& knobs) noexcept
    : chart_(chart)
    , knobs_(knobs)
    , grid_(chart.meterChanges(), kSongTicksPerQuarter)
{
    currentStart_ = startOf(0);
    nextStart_ = startOf(1);
}

// Entries are walked in order, so the grid cursor only moves forward.
std::int32_t ChordCursor::startOf(std::size_t entry) noexcept
{
    const auto& chords = chart_.chords();
    return entry < chords.size() ? grid_.tickOf(chords[entry].position) : kNoEntry;
}

const ChordEntry* ChordCursor::follow(Tick hostTick, const RtContext& context) noexcept
{
    const std::int32_t q = context.ticksPerQuarter();
    const std::int32_t knobMs = knobs_.value(kPushTime);
    if (!started_ || knobMs != knobMs_) {
        // The tracker keeps its push offset while knob 76 and the tempo stay.
        push_ = ChordTracker::pushOffsetAt(hostTick, knobMs, context);
        knobMs_ = knobMs;
        started_ = true;
    }
    const auto& chords = chart_.chords();
    if (chords.empty())
        return nullptr;
    const std::int32_t pushed = std::max((hostTick + push_).value, 0);
    const std::int32_t chartTick = q == kSongTicksPerQuarter ? pushed : MulDiv(pushed, kSongTicksPerQuarter, q);
    // The entry in force there: the last one starting at or before it (past
    // the song's end, the last one, as on the last slot).
    while (nextStart_ != kNoEntry && nextStart_ <= chartTick) {
        ++index_;
        currentStart_ = nextStart_;
        nextStart_ = startOf(index_ + 1);
    }
    const ChordEntry* taken = nullptr;
    if (ChordTracker::takesChord(haveChord_, false, currentStart_, currentTick_)) {
        haveChord_ = true;
        currentTick_ = currentStart_;
        taken = &chords[index_];
    }
    findNextChange(q);
    return taken;
}

void ChordCursor::findNextChange(std::int32_t q) noexcept
{
    if (nextStart_ == kNoEntry) {
        nextChange_ = kEndOfTime;
        return;
    }
    // The smallest host tick h with MulDiv(h + push, 240, q) reaching the
    // next entry's start.
    const std::int64_t start = nextStart_;
    const std::int64_t host =
        q == kSongTicksPerQuarter ? start : (start * q + kSongTicksPerQuarter - 1) / kSongTicksPerQuarter;
    nextChange_ = Tick{saturateTick(host - push_.value)};
}

} // namespace ptx
