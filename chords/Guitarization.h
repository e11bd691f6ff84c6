#pragma once
// Guitarization: the active input notes of a voicing become its voices — the
// notes one hand holds, one per string, with an optional separate bass. The
// chart's voicer runs it on shapes and user chords, the keyboard's live chord
// on played notes; `mode` is the chord source (knob 84) the notes come from:
// 0 "Chart", 1 "Kbd/Straight" (notes as played, nothing reshaped), 2
// "Kbd/1 finger", 3 "Kbd/Root pos", 4..7 the further keyboard sources.
//
// Steps: (1) the active inputs become voices, highest first; (2) a bass that
// does not lie below the top voice is dropped, and in sources 0, 2, 3 and 6
// only a bass passed in by the caller counts; (3) without a bass, in the
// chart or with knob 422, a voicing wider than 16 semitones gives its lowest
// voice up as the bass; (4) the voicing rules (VoicingRules.h); (5) except
// as played, voices under the bass floor go from the bottom, one always
// stays; (6) the bass joins the voices at its pitch when there are fewer
// than six, and becomes the root pitch (else the lowest voice does).
//
// [any], allocation-free.

#include "chords/GuitarVoicing.h"
#include "chords/GuitarRange.h"

namespace ptx {

class KnobSet;
struct ChordType;

namespace chord_source {
inline constexpr int kChart = 0;
inline constexpr int kStraight = 1;
inline constexpr int kSingleFinger = 2;
inline constexpr int kRootPosition = 3;
inline constexpr int kCount = 8;
} // namespace chord_source

struct GuitarizeRequest {
    int mode = chord_source::kChart;
    int bass = -1;                           // a bass passed in by the caller, -1 none
    BassMark bassMark = BassMark::ChordBass; // how that bass came about
    int rootPitchClass = -1;                 // -1 unknown
    const ChordType* type = nullptr;         // the table type when known
};

// [any] Fills voices, bass pitch, root pitch and first string of `voicing`
// from its inputs; the inputs learn the voice they became.
void guitarize(GuitarVoicing& voicing, const GuitarizeRequest& request, const KnobSet& knobs,
    const GuitarRange& range) noexcept;

} // namespace ptx
