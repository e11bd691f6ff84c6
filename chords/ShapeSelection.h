#pragma once
// ShapeSelection: which guitar shape of a chord type, and at which top note,
// comes nearest to a target — the first half of voicing a table chord. Each
// shape's top note gives one candidate at or above the target and one below
// it; the nearest of each side over all shapes are weighed against the
// "Chord position note" and "Position range" settings and the direction
// asked for (0 nearest, +1 next higher, -1 next lower position). [any]

namespace ptx {

class KnobSet;
struct ChordType;

struct PositionSettings {
    int positionNote = 64;     // knob 108: default target of the top note
    int positionRange = 7;     // knob 109
    int upperVoiceLowest = 64; // knob 110: lowest allowed top note

    static PositionSettings fromKnobs(const KnobSet& knobs) noexcept;
};

struct ShapeChoice {
    int shape = -1; // row of the type's shape list; -1 when the type has none
    int top = -1;   // the top note the shape is moved to
};

// [any] The shape and top note for a chord of `type` on root pitch class
// `rootPitchClass`. `target` -1 means the position note. The top may lie
// outside 0..127 or under the lowest allowed top; the caller checks it.
ShapeChoice selectShape(const ChordType& type, int rootPitchClass, int direction, int target,
    const PositionSettings& settings) noexcept;

// [any] The target selectShape works from: -1 becomes the larger of the
// position note and the lowest allowed top, and nothing lies under the latter.
int effectiveTarget(int target, const PositionSettings& settings) noexcept;

} // namespace ptx
