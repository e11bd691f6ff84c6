#pragma once
// The two binary forms of a single chord, embedded by the formats that carry
// chords. All integers little-endian.
//
// Record form (the chord clipboard and record-style chord banks): int16 type
// index or -1 for a user chord; root, bass and position as 12 bytes each
// (int32 accidental, int32 letter, int16 octave, 2 spare bytes); a user
// chord then adds int16 name length and the name bytes, int16 note count and
// the notes as int16, and int16 the type index it was derived from.
//
// Stream form (song files and user chord banks), every field int32: root,
// bass and position as letter, accidental, octave; type index or -1; a user
// chord then adds name length and bytes, note count and notes, type index; a
// table chord adds family, level and sub, by which it is read back (so the
// bass-only type reads back as the major triad).
//
// Readers treat the bytes as hostile: a value outside its range is a
// StreamError naming the field, and the target chord is only changed once the
// whole chord has been read. Reading replaces every field the form carries;
// the display rectangle and the voicing, which it does not carry, stay as
// they were for their owners to renew. All functions are [ui].

#include "chords/Chord.h"
#include "platform/ByteStream.h"

namespace ptx {

// Bounds the readers hold a stored chord to. The name bound is the inline
// capacity of a user chord's name. A stored note list may be longer than a
// chord holds — it is cut to Chord::kMaxUserNotes — but never longer than
// the 128 distinct MIDI notes there are.
inline constexpr int kMaxStoredUserNameLength = static_cast<int>(UserChordName::kCapacity);
inline constexpr int kMaxStoredUserNotes = 128;

// [ui] Record form.
void writeRecord(ByteStream& out, const Chord& chord);
void readRecord(ByteStream& in, Chord& chord);

// [ui] Stream form.
void writeStream(ByteStream& out, const Chord& chord);
void readStream(ByteStream& in, Chord& chord);

} // namespace ptx
