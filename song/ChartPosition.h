#pragma once
// The small value types of the song chart: a position on the chord grid, a
// meter with its chord-slot division, and the records the chart keeps next
// to its chords and patterns (part labels, meter changes, staffs, the
// opaque chart settings). Plain values, [any].

#include "chords/Chord.h" // DisplayRect

#include <cstdint>
#include <string>

namespace ptx {

// The chart's limits. The slot table of a measure holds at most
// kMaxChartDivision slots; doubling a division stops above
// kMaxDoublableDivision; a song has 1 to kMaxSongLength measures.
inline constexpr int kMaxChartDivision = 64;
inline constexpr int kMaxDoublableDivision = 8;
inline constexpr int kMaxSongLength = 32767;
inline constexpr int kClearedSongLength = 40;
// Beats and beat value beyond these are no meter anyone plays (the Meter
// dialog offers beat values up to 128); the bound on beats also keeps a
// whole song's ticks inside int32 at 240 per quarter.
inline constexpr int kMaxMeterBeats = 64;
inline constexpr int kMaxMeterBeatValue = 128;

// A chord slot: measure from 0, slot from 0 below the measure's division.
// Positions order by measure, then slot.
struct ChartPosition {
    std::int16_t measure = 0;
    std::int16_t slot = 0;
    friend constexpr auto operator<=>(const ChartPosition&, const ChartPosition&) = default;
};

// beats / beatValue with `division` chord slots per measure.
struct ChartMeter {
    std::int16_t beats = 4;
    std::int16_t beatValue = 4;
    std::int16_t division = 4;
    friend constexpr bool operator==(const ChartMeter&, const ChartMeter&) = default;
};

// [any] Whether a chart can hold the meter: every part within its bounds and
// at least one tick per slot at 240 per quarter (so no conversion ever
// divides by zero).
constexpr bool isUsableMeter(const ChartMeter& m) noexcept
{
    if (m.beats < 1 || m.beats > kMaxMeterBeats || m.beatValue < 1 || m.beatValue > kMaxMeterBeatValue
        || m.division < 1 || m.division > kMaxChartDivision)
        return false;
    return 240 * 4 * m.beats / m.beatValue / m.division >= 1;
}

// A part label standing at the start of a measure. labelStyle non-zero
// shows the part's ordinal as a letter (A, B, ...), zero as a number. The
// rectangle is where the chart view last drew it.
struct PartChange {
    DisplayRect rect;
    std::int32_t labelStyle = 0;
    std::int16_t measure = 0;
};

struct MeterChangeEntry {
    ChartMeter meter;
    std::int16_t measure = 0;
};

// A line of the chart view. measuresChosen is what the user set;
// measuresInEffect is cut at the song end for the last staff. The two
// display values belong to the chart view: the rebuild stacks the staffs,
// each top below the previous staff's top plus its height.
struct Staff {
    std::int16_t measuresChosen = 4;
    std::int16_t measuresInEffect = 4;
    std::int16_t firstMeasure = 0;
    std::int32_t displayTop = 0;
    std::int32_t displayHeight = 0;
};

// Stored and written back unchanged; `first` is the chart's title.
struct ChartSettings {
    std::int32_t value = 0;
    std::string first;
    std::string second;
    bool operator==(const ChartSettings&) const = default;
};

// A position on the grid and the ticks past its slot start.
struct PositionAndRemainder {
    ChartPosition position;
    std::int32_t remainder = 0;
};

} // namespace ptx
