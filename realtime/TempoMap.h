#pragma once
// TempoMap: the host's tempo changes as segments, and every conversion
// between song ticks and milliseconds. Process-wide: the host link builds
// it and replaces it whole when the host's tempo list changes; port,
// instrument and export code read it from any thread.
//
// A map is immutable once built. replace() builds the new one on the
// calling thread (never a real-time one: the host link's builder thread, the
// UI, a test), swaps it in by pointer and frees the old one there too, once
// no reader can still be using it. Readers never lock and never wait: they
// announce themselves on one of two reader counts, load the pointer, read,
// and leave (the left-right scheme: the writer flips the counts and waits
// until both have drained once before it frees the old map).
//
// A Cursor remembers the segment a reader used last together with the
// version of the map it belongs to, so a cursor taken before a replacement
// simply starts again instead of pointing into a freed array. Look-ups are
// binary searches; a valid cursor only narrows them to the segments after it.
//
// Arithmetic: ms = segment ms + (t - segment tick) × 60000000 / (tempo ×
// ticks per quarter), and back, truncated toward zero like MulDiv (64-bit
// intermediates, so large tempos and resolutions cannot overflow).

#include "realtime/TimeTypes.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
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
    ~TempoMap();
    TempoMap(const TempoMap&) = delete;
    TempoMap& operator=(const TempoMap&) = delete;

    // [any] Builds the segments from a tempo list: none gives one segment
    // {tickOffset, 0, hostTempo}; otherwise one segment per entry, each
    // starting where the previous tempo leaves off, then the closing entry.
    // Tempos are clamped to the accepted range; entries must come in tick
    // order (an entry before its predecessor is moved to its tick).
    static std::vector<TempoSegment> build(std::span<const TempoListEntry> list, Tick tickOffset,
                                           std::int32_t hostTempo, std::int32_t ticksPerQuarter);

    // [ui] Replaces the whole map (segments from build(), or any ordered
    // list; the closing entry is added here when missing). Never on a
    // real-time thread: it allocates, and waits for readers of the old map.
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
    struct Map {
        std::vector<TempoSegment> segments; // never empty: the closing entry at least
        std::int32_t ticksPerQuarter;
        std::uint64_t version;
    };
    class Reader;

    void waitForReaders(int index) const noexcept;

    std::atomic<const Map*> current_;
    // Readers count themselves on the slot `readSlot_` named when they came.
    mutable std::array<std::atomic<std::int32_t>, 2> readers_{};
    std::atomic<int> readSlot_{0};
    std::mutex writer_; // one replacement at a time
    std::uint64_t lastVersion_ = 1; // under writer_
};

} // namespace ptx
