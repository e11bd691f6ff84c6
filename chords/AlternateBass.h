#pragma once
// AlternateBass: the note a "Bass II" stroke plays. Boom-chuck, waltz,
// Travis and bossa patterns alternate the chord's bass (Bass I: the separate
// bass, else the lowest voice) with the fifth of the chord on a neighbouring
// bass string — G on the low E with the D string's D, C on the A string with
// the G on the low E, D with the open A. When the bass already is the fifth
// (C/G), the alternation goes to the root.
//
// The alternate is a voice of the voicing when one holds that tone in the
// bass register; otherwise it is a note of its own, the nearest such tone
// under the bass that the bass floor allows (else over it), on the string
// under the grip when that one is free. [any], noexcept.

namespace ptx {

struct GuitarVoicing;
struct ChordTones;

// [any] Sets the voicing's alternate bass fields; clears them for a voicing
// without voices.
void placeAlternateBass(GuitarVoicing& voicing, const ChordTones& tones, int bassFloor, int registerTop) noexcept;

} // namespace ptx
