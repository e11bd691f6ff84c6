#pragma once
// VoicingRules: how a stack of close chord voices becomes something a
// guitarist's left hand holds. Guitarization (Guitarization.h) calls them
// between taking the voices and inserting the bass; they thin, spread, double
// and complete the chord voices and may move the separate bass by octaves.
// They never change the top voice, never go below the lowest note the range
// allows, and never leave more voices than the strings under the top note
// (and the player's string count) can take. The reasoning of every rule is
// written beside it in VoicingRules.cpp.
//
// Allocation-free and lock-free: the keyboard's live chord runs them on the
// real-time side. Every function is [any] and noexcept.

#include "chords/GuitarRange.h"
#include "chords/VoiceStack.h"

#include <cstdint>
#include <span>

namespace ptx {

class KnobSet;
struct ChordType;

struct VoicingRuleInput {
    const KnobSet& knobs;
    GuitarRange range;
    int rootPitchClass = -1;         // -1 unknown: the degree rules stay out
    const ChordType* type = nullptr; // the table type when known; else degrees are read from intervals
    std::span<const std::int16_t> previous; // the previous voicing, for voice leading
    bool bassMayGo = false; // the bass was split off a wide shape: a grip that needs its string may drop it
};

// The chord degree (1, 3, 4, 5, 6, 7, 9, 11, 13) a pitch plays over the root:
// from the type's tones when a type is given (0 for a tone foreign to it),
// else from the interval alone, the tritone read as 5 or 11 by
// `tritoneReading` (knob 412). 0 when the root is unknown.
int chordDegree(int pitch, int rootPitchClass, const ChordType* type, int tritoneReading) noexcept;

// Step 4 of guitarization. `voices` are the chord voices (top first, the top
// voice fixed); `bass` is the separate bass or -1, which the rules may move
// by octaves.
void applyVoicingRules(VoiceStack& voices, int& bass, const VoicingRuleInput& input) noexcept;

} // namespace ptx
