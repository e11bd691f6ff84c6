#pragma once
// PatternTrackRenderer: turns the pattern track of a chart (or one pattern
// played alone) into stroke events in an output context's queue (or the
// offline renderer's buffer), for one window of host ticks. Real-time
// playback calls it per block and the offline renderer window after window
// for the whole song, so both play exactly the same events.
//
// Each pattern entry is played in a loop: repetition r of event e sounds at
// D + r × L + e.time, where D is the entry's start plus the offset (the
// output's time shift), L the pattern's length in whole measures, all
// converted to host ticks (pattern times with t × tpq / division, chart times
// with t × tpq / 240). Nothing at or beyond the entry's length Y sounds, and
// a note ends at the latest at the entry's end. Velocities get the pattern's
// velocity offset and stay in 1..127. Bank select, volume, pan (and their
// fine parts), reverb, chorus and program changes are the output's business
// and never leave a pattern; every other event passes.
//
// The pattern announcement: at each entry's start D a side event goes into
// the context's side queue, item = kPatternAnnouncement | (index << 8), the
// index being the entry's place in the chart's pattern list (low 24 bits;
// kSinglePatternIndex for a pattern played alone). It comes back through the
// song engine's displayEvent when the position reaches D.
//
// All [rt]: noexcept, no allocation, no lock taken (the caller holds the
// chart lock). A full event queue stops the walk: windowEnd then says how
// far the queue holds the window, so the next call goes on from there.
//
// Real-time playback finds the entry in force at each window's start by a
// search (renderChartTrack); a renderer that walks the whole song keeps a
// ChartTrackCursor instead, which only ever moves forward.

#include "realtime/TimeTypes.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace ptx {

class ChartData;
class Pattern;
class TimedEventSink;

inline constexpr std::uint8_t kPatternAnnouncement = 6;
inline constexpr std::uint32_t kSinglePatternIndex = 0xFFFFFF;

// [any] The side event item that announces pattern entry `index`.
constexpr std::uint32_t patternAnnouncement(std::uint32_t index) noexcept
{
    return kPatternAnnouncement | ((index & 0xFFFFFF) << 8);
}

// [any] Controllers a pattern never sends (program changes neither).
constexpr bool isDroppedController(int controller) noexcept
{
    switch (controller) {
    case 0: case 7: case 10: case 32: case 39: case 42: case 91: case 93: return true;
    default: return false;
    }
}

// One window to render: the events with a tick in [windowStart, windowEnd].
struct RenderWindow {
    Tick windowStart;
    Tick windowEnd;
    Tick offset;                       // added to every tick (the time shift)
    std::int32_t ticksPerQuarter = 240;
};

// How far a window was rendered.
struct RenderResult {
    Tick reached;          // every event up to here is queued
    bool queueFull = false;
    bool trackEnded = false; // nothing of the track sounds after the window
    Tick trackEnd;           // where the last entry ends (when the walk got that far)
};

// [rt] The chart's pattern track. The caller holds the chart lock.
RenderResult renderChartTrack(const ChartData& chart, TimedEventSink& sink, const RenderWindow& window) noexcept;

// [rt] One pattern as a single entry from tick 0 for `lengthAt240` ticks (at
// 240 per quarter).
RenderResult renderSinglePattern(const Pattern& pattern, std::int32_t lengthAt240, TimedEventSink& sink,
                                 const RenderWindow& window) noexcept;

// The chart's pattern track for windows that follow each other through the
// song (a window may also go back; the cursor then starts again). The
// caller holds the chart lock for the cursor's whole life, and the
// windows keep the resolution and offset it was made with. [rt] unless marked
class ChartTrackCursor {
public:
    // [ui] Computes every entry's start once (one number per entry).
    ChartTrackCursor(const ChartData& chart, std::int32_t ticksPerQuarter, Tick offset);

    // renderChartTrack's result for the window.
    RenderResult render(TimedEventSink& sink, const RenderWindow& window) noexcept;

private:
    std::int64_t endOf(std::size_t entry) const noexcept;

    const ChartData& chart_;
    std::int32_t q_;
    std::vector<std::int64_t> starts_; // host ticks, offset included
    std::size_t first_ = 0;            // the first entry that may still sound
};

} // namespace ptx
