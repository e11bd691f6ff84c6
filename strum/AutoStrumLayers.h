#pragma once
// AutoStrumLayers: the auto strumming mode (knob 91). A guitarist in a fast
// rhythm does not hit every string on every stroke: the wrist grazes the
// treble strings on quick strokes while the bass strings ring on from the
// last full stroke, and the thumb side comes back to the bass only on the
// beats that need it. This splits a strum's voices into three layers —
// upper (the top half), bass (the lowest knob 112 voices) and the middle
// between them — and decides per voice whether it is struck again.
//
//  - A stroke at least knob 95 ms ("Slow rhythm speed") after the previous
//    one, or the first stroke, strikes every layer.
//  - Closer strokes leave the bass layer sounding (knob 93 "Bass layer"),
//    except when knob 97 beats ("Bass voices reset", 0 never) have passed
//    since the bass was last struck.
//  - Strokes at most knob 96 ms ("Fast rhythm speed") after the previous one
//    strike only the upper layer (knob 92 "Upper layer").
//  - A voice left out whose string still sounds the same pitch rings on. If
//    the chord changed under it, knob 94 ("Alternative sustain") on strikes
//    it anyway so the new chord sounds complete; off damps the string, as a
//    left hand moving to the new chord silences the strings the right hand
//    does not reach.
// [rt], noexcept, allocation-free; one per strum generator.

#include "realtime/TimeTypes.h"

#include <array>
#include <cstdint>
#include <span>

namespace ptx {

class KnobSet;
class StringNoteScheduler;

enum class LayerAction : std::uint8_t { Strike, Ring, Damp };

struct LayerVoice {
    std::int16_t pitch = 0;
    std::int16_t string = 0;
};

class AutoStrumLayers {
public:
    // [rt] Decides for each voice (top first) of a strum at `time`;
    // `sincePrevious` is the time since the previous stroke, negative when
    // there was none. `beat` is the length of a beat at the current tempo.
    void decide(const KnobSet& knobs, Millis time, Millis sincePrevious, Millis beat,
        std::span<const LayerVoice> voices, const StringNoteScheduler& strings,
        std::span<LayerAction> actions) noexcept;

    // [rt] Forgets when the bass was struck (a reset or a jump).
    void reset() noexcept { bassStruck_ = false; }

private:
    bool bassDue(const KnobSet& knobs, Millis time, Millis beat) const noexcept;

    bool bassStruck_ = false;
    Millis bassTime_;
};

} // namespace ptx
