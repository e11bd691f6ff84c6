#pragma once
// The chords that reach the chart from outside the menus: the keyboard
// bar's user chord (PXCW_SET_USERCHORD), a chord recognised from MIDI input
// (PXCW_MIDI_CHORD), a chord carried by a message. [ui]

#include "chords/Chord.h"
#include "editor/model/Mailbox.h"
#include "song/ChartPosition.h"

#include <string>

namespace ptx {
class ChartData;
}

namespace ptx::editor {

// [any] "user" and one more than the largest N among the chart's user
// chords named "user" followed by decimal digits only (1 when none).
// The caller holds the chart's lock.
std::string nextUserChordName(const ChartData& chart);

// [ui] The keyboard bar's chord for the slot at `cursor` (a non-empty note
// set): a copy of the chord in force there made a user chord of the notes.
// It keeps the name of a user chord whose entry starts at the cursor, takes
// the plain type name of a chord entry with a root starting there, and is
// "user<N>" otherwise. Root and bass come from the note set, the position
// is the highest note; all three are spelled with flats when the chord
// that was there has a flat root, or a natural one and `sharps` is off.
// The caller holds the chart's lock.
Chord userChordFromNotes(const ChartData& chart, ChartPosition cursor, const MailChord& notes, bool sharps);

// [any] The chord a message carries (a user chord's name stays behind: it
// comes back as "user").
Chord chordFromMail(const MailChord& mail) noexcept;

} // namespace ptx::editor
