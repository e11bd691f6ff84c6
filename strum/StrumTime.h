#pragma once
// The strum time: how long a stroke takes from its first string to its last,
// in milliseconds. A base time (the chord audition's arpeggio, the slow
// strum, or the normal strum) is scaled by the number of voices, by muting
// and top strokes, by the velocity function and by fast rhythm — each factor
// an integer percentage applied in that order, so results truncate the same
// way on every machine.

namespace ptx {

class KnobSet;

struct StrumTimeInput {
    int velocity = 0;   // the stroke's input velocity
    int voices = 0;     // the number of notes the stroke prepares
    int pressure = 0;   // 127 for slow strokes, else 0
    bool audition = false; // the chart's chord audition keys
    bool muted = false;
    bool top = false;
    bool fast = false;  // the previous stroke was at most knob 96 ms ago
};

// [rt] The strum time in milliseconds (never negative).
int strumTime(const KnobSet& knobs, const StrumTimeInput& input) noexcept;

} // namespace ptx
