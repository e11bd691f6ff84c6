#pragma once
// LiveChordSource: the chord a player holds in the keyboard's chord zone
// during manual play, turned into the live guitar voicing by the chord
// source chosen with knob 84:
//   0 "Chart"          the chart's chord plays; the keys change nothing.
//   1 "Kbd/Straight"   the held notes as played (notes under the bass floor too).
//   2 "Kbd/1 finger"   the single-finger rules pick a row of the single-finger
//                      shape table; the placement of its shapes nearest the
//                      remembered top note wins.
//   3 "Kbd/Root pos", 6  the root-position type of the keys, its guitar shapes
//                      placed the same way.
//   5                  the keys' type read over the lowest key, the notes closed
//                      into the octave under the highest key and spread again by
//                      the voicing rules.
//   4, 7               the held notes through guitarization as they are.
// Shapes are placed with their top note between knobs 416 and 417, nearest
// the top note of the last live voicing (knob 416 at first), and only where
// their lowest note stays in range.
//
// Runs on the real-time side (the output stage): [rt], allocation-free.

#include "chords/GuitarVoicing.h"

#include <span>

namespace ptx {

class KnobSet;

class LiveChordSource {
public:
    explicit LiveChordSource(const KnobSet& knobs) noexcept : knobs_(knobs) {}

    // [rt] The held keys changed: rebuilds `voicing` from them. False when the
    // voicing stays as it was (the chart source, no keys, nothing recognised,
    // no placement in range).
    bool update(std::span<const int> heldNotes, GuitarVoicing& voicing) noexcept;

    // [rt] The reset key: the next placement starts from knob 416 again.
    void reset() noexcept { rememberedTop_ = -1; }

    // [rt] The top note placements aim for.
    int rememberedTop() const noexcept;

private:
    const KnobSet& knobs_;
    int rememberedTop_ = -1;
};

} // namespace ptx
