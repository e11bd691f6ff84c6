#pragma once
// KeyboardZones: what each key of the MIDI keyboard does in manual play.
// The keyboard (knobs 63, 64) is split (knob 65) into the left hand, whose
// held keys give the chord, and the right hand, whose keys give strokes.
// Zone bounds are key offsets: a positive offset (or 0 for a lower bound)
// counts from the C at or below the lowest note, any other from the C above
// the highest note, so a layout moves with the keyboard's size.
//
// The right hand, with the defaults on a 36..96 keyboard (docs/keyboard.md
// draws it):
//   65..66  zone b: left to the editor, ignored here;
//   72..83  the 'string' zone: white keys C D E F G A B play Bass I, Bass II,
//           the 4th, 3rd, 2nd and 1st string and a top strum — the strings
//           lie under the fingers from the bass up, as on the guitar; black
//           keys as knob 67 says (top strums, or graces into the string of
//           the white key above, or graces except into the 1st string);
//   others  the strum zone: white keys strum, black keys as knob 68 says
//           (strum, top strum, bass layer strum, grace strum); with the
//           strum zone halves on, the lower half is the left side and the
//           upper half the right side for the up strum position;
//   zones k and a (hidden, off by default) make muted and slow strum keys.
// A key that lies in a zone's bounds but not in its key colours is not used
// by the zone; unused keys pass through to the output.
// [rt]: built from the Knobs at the moment of use, no allocation.

#include "chords/PianoKeys.h"
#include "strum/Stroke.h"

#include <cstdint>

namespace ptx {

class KnobSet;

enum class KeyRole : std::uint8_t {
    PatternStroke, // 0..22: the rendered pattern track
    Ignored,       // outside the keyboard or 0..127
    ZoneB,         // the right-hand zone b: ignored by the dispatcher
    RightHand,     // a stroke key
    PassThrough,   // in range but used by no zone
    ResetKey,      // the lowest key: stop and take the chord again
    PushKey,       // the lowest key with a keyboard chord source other than 1, 2
    ChordZone,     // held keys give the chord
    ZoneP,         // chart chord selection keys ("Chart" source)
    ZoneS,         // chart chord articulation keys ("Chart" source)
};

// The side a strum key counts as for the up strum position.
enum class StrumSide : std::int8_t { ByPrevious = 0, Left = -1, Right = 1 };

struct KeyStroke {
    StrokeKind kind = StrokeKind::Normal;
    std::int8_t grace = 0;
    std::int8_t target = 0; // as Stroke::target
    StrumLayer layer = StrumLayer::All;
    StrumSide side = StrumSide::ByPrevious;
};

struct KeyRange {
    int low = 0;
    int high = -1;
    int colours = 1; // 1 all keys, 2 black keys only, 3 white keys only
    bool on = false;

    bool contains(int key) const noexcept;
};

class KeyboardZones {
public:
    // [rt] The layout the Knobs describe now.
    static KeyboardZones fromKnobs(const KnobSet& knobs) noexcept;

    // [rt] What the key does.
    KeyRole classify(int key) const noexcept;

    // [rt] The stroke of a right-hand key (classify() gave RightHand).
    KeyStroke strokeOf(int key) const noexcept;

    // [any] A key offset turned into a key, as a lower or an upper bound.
    static int keyOfOffset(int offset, bool lowerBound, int lowest, int highest) noexcept;

    int lowest() const noexcept { return lowest_; }
    int highest() const noexcept { return highest_; }
    int rightHandStart() const noexcept { return rightHandStart_; }

private:
    KeyStroke stringKey(int key) const noexcept;
    KeyStroke strumKey(int key) const noexcept;
    bool inStrumZone(int key) const noexcept;

    int lowest_ = 36;
    int highest_ = 96;
    int rightHandStart_ = 65;
    int chordSource_ = 0;
    int stringBlackKeys_ = 3;
    int strumBlackKeys_ = 1;
    KeyRange zoneP_, zoneS_, zoneB_, strings_, half1_, half2_, zoneK_, zoneA_;
};


} // namespace ptx
