#pragma once
// TempoMap: the host's tempo changes as segments, and every conversion
// between song ticks and milliseconds. Process-wide: the host link builds
// it and replaces it whole when the host's tempo list changes; port,
// instrument and export code read it from any thread.
//
// A map is immutable once built. replace() swaps the new segments in under
// a short critical section (a pointer swap; the old array is freed after the
// lock is released) and bumps the version. A Cursor remembers the segment a
// reader used last together with the version it belongs to; the reader
// compares that version under the lock before trusting the cursor, so a
// cursor taken before a replacement simply starts again from the first
// segment instead of pointing into a freed array.
//
// Arithmetic: ms = segment ms + (t - segment tick) × 60000000 / (tempo ×
// ticks per quarter), and back, truncated toward zero like MulDiv (64-bit
// intermediates, so large tempos and resolutions cannot overflow).

#include "realtime/SpinLock.h"
#include "realtime/TimeTypes.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace ptx {

struct TempoSegment {
    Tick tick;            // with the tick offset
    Millis millis;        // from the first segment
    std::int32_t tempo;   // 1/1000 beats per minute
};

// One entry of the host's tempo list: a tempo from a tick on (host ticks,
// without the tick offset).
struct TempoListEntry {
    Tick tick;
    std::int32_t tempo; // 1/1000 beats per minute
};

class TempoMap {
public:
    struct Cursor {
        std::uint64_t version = 0; // 0 never matches a map
        std::size_t index = 0;
    };

    // [any] One segment at 120 bpm from tick 0, 1920 ticks per quarter.
    TempoMap();

    // [any] Builds the segments from a tempo list: none gives one segment
    // {tickOffset, 0, hostTempo}; otherwise one segment per entry, each
    // starting where the previous tempo leaves off, then the closing entry.
    // Tempos are clamped to the accepted range; entries must come in tick
    // order (an entry before its predecessor is moved to its tick).
    static std::vector<TempoSegment> build(std::span<const TempoListEntry> list, Tick tickOffset,
                                           std::int32_t hostTempo, std::int32_t ticksPerQuarter);

    // [any] Replaces the whole map (segments from build(), or any ordered
    // list; the closing entry is added here when missing).
    void replace(std::vector<TempoSegment> segments, std::int32_t ticksPerQuarter);

    // [rt] Conversions; with a cursor the scan starts at the cursor's
    // segment when it belongs to this version and lies at or before the
    // argument, and the cursor is left on the segment found.
    Millis tickToMillis(Tick tick) const noexcept;
    Millis tickToMillis(Tick tick, Cursor& cursor) const noexcept;
    Tick millisToTick(Millis millis) const noexcept;
    Tick millisToTick(Millis millis, Cursor& cursor) const noexcept;

    // [any] Segment i (clamped to the segments, the closing entry included)
    // with its tempo in whole beats per minute; the index of the segment
    // that holds a tick. For the MIDI export.
    struct SegmentInfo {
        Tick tick;
        std::int32_t bpm;
    };
    SegmentInfo segmentAt(std::size_t index) const noexcept;
    // [any] Segment i (clamped) as stored: tempo in 1/1000 bpm.
    TempoSegment segment(std::size_t index) const noexcept;
    std::size_t segmentIndexOf(Tick tick) const noexcept;
    std::size_t segmentCount() const noexcept; // with the closing entry

    // [ui] A copy of every segment (closing entry included) with the
    // resolution they belong to, taken at one moment.
    struct Copy {
        std::vector<TempoSegment> segments;
        std::int32_t ticksPerQuarter;
    };
    Copy copy() const;

    // [any]
    std::int32_t ticksPerQuarter() const noexcept;
    std::uint64_t version() const noexcept;

private:
    mutable SpinLock lock_;
    std::unique_ptr<Copy> map_;
    std::uint64_t version_ = 1;
};

} // namespace ptx
