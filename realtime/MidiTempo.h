#pragma once
// Tempo and meter of a Standard MIDI File track (the conductor track), and
// conversion between its ticks and milliseconds. A track without tempo
// events runs at 500000 microseconds per quarter (120 beats per minute).
//
// Rounding: all integer. Tick to milliseconds sums, per tempo stretch,
// delta × tempo / division microseconds truncated toward zero, and truncates
// the total to whole milliseconds. Milliseconds to tick finds the stretch
// holding ms × 1000 microseconds and adds (µs into it) × division / tempo
// ticks, truncated. So ms → tick never overshoots, and a tick → ms → tick
// round trip may land a little early, never late.
//
// A damaged track is walked up to its damage, the rest at the last tempo.
// Tempo events that are not 3 bytes long or give 0 µs are ignored: a zero
// tempo would make every later tick the same instant. [any]

#include "realtime/MidiFile.h"
#include "realtime/MidiTrackCursor.h"

#include <cstdint>
#include <optional>

namespace ptx {

constexpr std::uint32_t kDefaultMicrosPerQuarter = 500000;

struct TempoChange {
    std::int64_t deltaTicks = 0;        // from the cursor's tick before the call
    std::uint32_t microsPerQuarter = 0;
};

// Moves `cursor` past the next valid FF 51 event and tells how far it was;
// nullopt when the track has no more. [any]
std::optional<TempoChange> nextTempo(MidiTrackCursor& cursor) noexcept;

struct MidiMeter {
    std::uint8_t numerator = 4;
    std::uint8_t denominatorPower = 2; // the denominator is 2 to this power
};

// The first FF 58 event of the track; nullopt when it has none. [any]
std::optional<MidiMeter> nextMeter(const MidiTrack& track) noexcept;

// Tick and milliseconds along the tempo events of `track`; nullopt for a
// division that is not a positive number of ticks per quarter (0, SMPTE). [any]
std::optional<std::int64_t> tickToMillis(const MidiTrack& track, std::int64_t tick,
                                         std::int16_t division) noexcept;
std::optional<std::int64_t> millisToTick(const MidiTrack& track, std::int64_t millis,
                                         std::int16_t division) noexcept;
// The tick nearest to `millis` (halves round up), for placing a moment on
// the file's grid; millisToTick for moments before 0.
std::optional<std::int64_t> nearestTickAt(const MidiTrack& track, std::int64_t millis,
                                          std::int16_t division) noexcept;

} // namespace ptx
