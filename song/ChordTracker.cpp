/*
 * Keeps a chord in force in step with host playback. follow, gotoChordAt and pushChordChange each
 * take the chart lock, carry out any pending reset request and find a chord entry. takeChord then
 * publishes the entry's voicing, sends a display event and records its start tick and packed
 * position. takesChord decides whether an entry found by following replaces the current one. The
 * push offset that moves each follow ahead of the host tick is cached in push_ until knob 76, the
 * resolution, the tempo map version or the tempo segment changes.
 */
#include "song/ChordTracker.h"

#include "knobs/KnobSet.h"
#include "platform/MulDiv.h"
#include "realtime/RtContext.h"
#include "realtime/TempoMap.h"
#include "song/ChartData.h"
#include "song/PendingVoicing.h"
#include "strum/PatternData.h"
#include "strum/StrumVoicing.h"

#include <algorithm>
#include <limits>

namespace ptx {

namespace {

constexpr int kPushTime = 76;   // CHPs, ms
constexpr int kPushWindow = 77; // CHPd, percent of the shorter of beat and slot

// Measure goes in the upper 16 bits and slot in the lower 16, both as unsigned: measure 3, slot 2
// packs to 0x00030002. Non-negative positions pack to non-negative values, which leaves -1 free to
// mean none.
std::int32_t packPosition(ChartPosition p) noexcept
{
    return std::int32_t(std::uint16_t(p.measure)) << 16 | std::uint16_t(p.slot);
}

ChartPosition unpackPosition(std::int32_t v) noexcept
{
    // The arithmetic right shift brings back the measure's sign, and the low half is read again as
    // int16.
    return {std::int16_t(v >> 16), std::int16_t(v & 0xFFFF)};
}

bool isNoChord(const Chord& chord) noexcept
{
    return chord.root.letter == NoteName::kNoLetter;
}

// The chart position of a host tick; beyond the song, its last slot (the
// chord in force at the end goes on).
ChartPosition positionAt(const ChartData& chart, Tick hostTick, std::int32_t q) noexcept
{
    // Negative host ticks count as 0, and the tick is rescaled from q to 240 per quarter: host
    // tick 960 at q 960 becomes chart tick 240.
    const std::int32_t chartTick = MulDiv(std::max(hostTick.value, 0), kSongTicksPerQuarter, q);
    ChartPosition p = chart.positionOf(chartTick, kSongTicksPerQuarter).position;
    const int length = chart.songLength();
    if (p.measure >= length) {
        // Past the song the position clamps to the last slot of the last measure; with a song
        // length of 0 it becomes measure 0.
        p.measure = std::int16_t(std::max(length - 1, 0));
        p.slot = std::int16_t(std::max(chart.divisionOf(p.measure) - 1, 0));
    }
    return p;
}

} // namespace

ChordTracker::ChordTracker(const ChartData& chart, const KnobSet& knobs, PendingVoicing& pending,
                           ChordDisplay* display) noexcept
    : chart_(chart)
    , knobs_(knobs)
    , pending_(pending)
    , display_(display)
{
}

void ChordTracker::resetIfRequested() noexcept
{
    // exchange clears the flag in the same step that reads it, so a request made after this point
    // stays set for the next call.
    if (!resetRequested_.exchange(false, std::memory_order_acq_rel))
        return;
    current_.store(-1, std::memory_order_relaxed);
    currentTick_ = -1;
    lastFollowed_ = {-1, -1};
    haveChord_ = false;
    // Invalidating the cache makes the next pushOffset compute a fresh offset.
    push_.valid = false;
}

ChartPosition ChordTracker::currentChord() const noexcept
{
    const std::int32_t v = current_.load(std::memory_order_relaxed);
    return v < 0 ? ChartPosition{-1, -1} : unpackPosition(v);
}

Tick ChordTracker::pushOffset(Tick hostTick, const RtContext& context) noexcept
{
    const std::int32_t knobMs = knobs_.value(kPushTime);
    const std::int32_t q = context.ticksPerQuarter();
    const std::uint64_t version = tempoMap_ ? tempoMap_->version() : 0;
    if (push_.valid && push_.knobMs == knobMs && push_.ticksPerQuarter == q && push_.mapVersion == version
        && hostTick >= push_.from && hostTick < push_.until)
        return push_.offset;

    const Tick offset = pushOffsetAt(hostTick, knobMs, context);
    // Without a tempo map the cached range spans every host tick, from the int32 minimum up to
    // kEndOfTime.
    push_ = {true, knobMs, q, Tick{std::numeric_limits<std::int32_t>::min()}, kEndOfTime, offset, version};
    if (tempoMap_) {
        // Valid up to the next tempo change, as long as the pushed tick does
        // not reach into it.
        const std::size_t index = tempoMap_->segmentIndexOf(hostTick);
        push_.from = tempoMap_->segment(index).tick;
        // The range ends early by the offset, so the pushed tick stays before the next tempo
        // change: a change at 9600 with offset 300 gives until 9300. When hostTick is already at
        // or past that point, the offset is returned but not kept.
        push_.until = tempoMap_->segment(index + 1).tick - offset;
        push_.valid = hostTick < push_.until;
    }
    return offset;
}

Tick ChordTracker::pushOffsetAt(Tick hostTick, std::int32_t knobMs, const RtContext& context) noexcept
{
    // Converts the tick to milliseconds, adds knobMs and converts back, so the offset follows the
    // tempo at that moment: at 120 bpm and 960 per quarter, 76 ms comes to about 146 ticks.
    return context.millisToTick(context.tickToMillis(hostTick) + Millis{knobMs}) - hostTick;
}

bool ChordTracker::takesChord(bool haveChord, bool movedBack, std::int32_t entryTick, std::int32_t currentTick) noexcept
{
    // Moving forward, an entry that starts no later than the current chord leaves it in force.
    if (haveChord && !movedBack && entryTick <= currentTick)
        return false;
    if (haveChord && movedBack && entryTick == currentTick)
        return false; // a jump back inside the chord in force changes nothing
    return true;
}

bool ChordTracker::takeChord(const ChordEntry* entry, ChartPosition shown) noexcept
{
    // The display event goes out even when there is no entry or the publish then fails.
    if (display_)
        display_->displayEvent(chartPositionDisplay(shown));
    if (entry == nullptr)
        return false;
    if (!pending_.tryPublish(StrumVoicing::fromGuitarVoicing(entry->chord.voicing)))
        return false; // the UI is publishing: the next follow takes it again
    // The start is kept at 240 per quarter, the same units follow passes to takesChord.
    currentTick_ = chart_.tickOf(entry->position, kSongTicksPerQuarter);
    current_.store(packPosition(entry->position), std::memory_order_relaxed);
    haveChord_ = true;
    return true;
}

bool ChordTracker::follow(Tick hostTick, const RtContext& context) noexcept
{
    // When the chart is busy, follow returns false at once and leaves every field as it was.
    const auto lock = chart_.tryLock();
    if (!lock.owns_lock())
        return false;
    resetIfRequested();
    const Tick target = hostTick + pushOffset(hostTick, context);
    const ChartPosition p = positionAt(chart_, target, context.ticksPerQuarter());
    const ChordEntry* entry = chart_.chordAt(p);
    if (entry == nullptr)
        return false;
    // A move back counts only once something has been followed. lastFollowed_ is updated even when
    // no chord is taken.
    const bool movedBack = lastFollowed_.measure >= 0 && p < lastFollowed_;
    lastFollowed_ = p;
    const std::int32_t entryTick = chart_.tickOf(entry->position, kSongTicksPerQuarter);
    if (!takesChord(haveChord_, movedBack, entryTick, currentTick_))
        return false;
    return takeChord(entry, p);
}

bool ChordTracker::gotoChordAt(ChartPosition position, bool tryOnly) noexcept
{
    // The UI path blocks for the chart lock, while the real-time path gives up when the chart is
    // busy.
    const auto lock = tryOnly ? chart_.tryLock() : chart_.lock();
    if (!lock.owns_lock() || !chart_.isValid(position))
        return false;
    resetIfRequested();
    lastFollowed_ = position;
    // This path goes through takeChord, so a publish that the UI holds makes it return false.
    if (tryOnly)
        return takeChord(chart_.chordAt(position), position);
    // The UI thread: wait for the slot rather than lose an audition.
    if (display_)
        display_->displayEvent(chartPositionDisplay(position));
    const ChordEntry* entry = chart_.chordAt(position);
    if (entry == nullptr)
        return false;
    // publish is called without a try, unlike takeChord's tryPublish.
    pending_.publish(StrumVoicing::fromGuitarVoicing(entry->chord.voicing));
    currentTick_ = chart_.tickOf(entry->position, kSongTicksPerQuarter);
    current_.store(packPosition(entry->position), std::memory_order_relaxed);
    haveChord_ = true;
    return true;
}

bool ChordTracker::pushChordChange(const RtContext& context) noexcept
{
    const std::int32_t q = context.ticksPerQuarter();
    const Tick now = context.position();
    const auto lock = chart_.tryLock();
    if (!lock.owns_lock())
        return false;
    resetIfRequested();
    const ChartPosition p = positionAt(chart_, now, q);
    const ChordEntry* next = chart_.nextChordAfter(p);
    if (next == nullptr || isNoChord(next->chord))
        return false;
    // The window is knob 77 percent of the shorter of beat and slot: with a 960-tick beat, a
    // 480-tick slot and the knob at 50, it is 240 ticks.
    const std::int32_t shorter = std::min(chart_.ticksPerBeat(p.measure, q), chart_.ticksPerSlot(p.measure, q));
    const Tick window{knobs_.value(kPushWindow) * shorter / 100};
    const Tick nextTick{chart_.tickOf(next->position, q)};
    // The gap runs in milliseconds from the window's end to the next chord; the push is granted
    // only when that gap is within knob 76's ms.
    const Millis gap = context.tickToMillis(nextTick) - context.tickToMillis(now + window);
    if (gap > Millis{knobs_.value(kPushTime)})
        return false;
    return takeChord(next, next->position);
}

} // namespace ptx
