#pragma once
// ChordRecognition: chords from played keys. When chords are entered from a
// MIDI keyboard, the held keys become a Chord exactly as played
// ("Straight"), by the single-finger rules (the highest key names the root,
// the two keys under it the kind of chord), or by recognising a chord type
// over the lowest key ("Root position"). The keyboard's live chord
// (LiveChordSource) uses the same rules.
//
// Notes are MIDI note numbers in any order; notes outside 0..127 are ignored
// and a key held twice counts once. Everything but chordFromNotes is [any]
// and allocation-free.

#include "chords/PianoKeys.h"

#include <optional>
#include <span>

namespace ptx {

struct Chord;
class ChordVoicer;

// The "MIDI In" entry modes of the keyboard bar.
enum class MidiInMode { Straight = 0, SingleFinger = 1, RootPosition = 2 };


// [any] The single-finger result code of the held keys: one key 0; two keys:
// octave 3, black 1, white 4; three or more: third an octave under the root
// with the second white 15, both white 2, one black 8, both black 11; no key
// kSingleFingerNoChange (24). "An octave under" means the same pitch class.
int singleFingerCode(std::span<const int> notes) noexcept;

// [any] The chord type the single-finger rules make of the keys (major,
// "m", ".7", "sus", ".7,sus", "aug", "m.7", "dim.7"); none without keys.
std::optional<int> singleFingerType(std::span<const int> notes) noexcept;

struct RecognisedChord {
    int typeIndex = 0;
    int rootPitch = 0; // always the lowest key
};

// [any] The chord type the keys spell over the lowest key: every other key,
// as an interval above it within the octave (the root's own pitch class
// counts once), must be the type's next recognition interval, omittable
// intervals may be skipped and left over; the last matching row of 0..66
// wins. With no match the highest key is left out and the rest tried again.
// None without keys.
std::optional<RecognisedChord> recogniseRootPosition(std::span<const int> notes) noexcept;

// [any] The chord to enter from the keys: a table chord when the mode
// recognises a type, else a user chord "user" of the keys as played (at most
// six: the five highest and the lowest). flatSpelling respells a sharp root as a flat. The
// chord is voiced near `previous` (none: at the position note) by `voicer`.
Chord chordFromNotes(std::span<const int> notes, MidiInMode mode, const Chord* previous, bool flatSpelling,
    ChordVoicer& voicer) noexcept;

} // namespace ptx
