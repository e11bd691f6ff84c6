#pragma once
// The MIDI-clip form of a chord: what a user chord becomes when it is
// dragged out of the program, and how such a file — or any MIDI file dropped
// on a chord slot — is read back as a user chord. A Standard MIDI File of
// format 1 at 96 ticks per quarter: an empty first track, then a track with
// a lyric naming the chord (its chord text and a space), a note-on for each
// chord note and, one 4/4 bar later, their note-offs. [ui]

#include "chords/Chord.h"

#include <cstdint>
#include <span>
#include <vector>

namespace ptx {

inline constexpr int kClipDivision = 96;      // ticks per quarter
inline constexpr int kClipLength = 4 * kClipDivision; // one 4/4 bar
inline constexpr std::uint8_t kClipVelocity = 100;

// [ui] The file bytes for the chord's user notes (for a table chord, the
// voiced notes the voicer keeps there). Throws std::invalid_argument for a
// note outside 0..127, which no chord the program makes holds.
std::vector<std::uint8_t> toMidiClip(const Chord& chord);

// [ui] A user chord named "user" from the note-ons that open the file's note
// track (up to the first note-off, at most Chord::kMaxUserNotes), rooted on
// the lowest note and positioned on the highest. Throws StreamError for
// bytes that are no MIDI file, and for a file with no such note: it names no
// chord, and a chord made of nothing would only carry invented notes.
Chord fromMidiClip(std::span<const std::uint8_t> bytes);

} // namespace ptx
