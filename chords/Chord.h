#pragma once
// Chord: one chord of the chart, the chord banks, the clipboard and the
// generator. It is a spelled root (no root: the "NC" no-chord), an optional
// slash bass, the position note (the melodic top note of its guitar
// voicing, whose octave matters) and either a row of the chord type table or
// a user chord given by explicit MIDI notes and a name. The chart view, the
// keyboard bar and the song formats read and write it; the voicer fills its
// voicing and respells its notes.
//
// Chord is a plain value: copying never allocates (the user name is held
// inline). The operations that only read or set fields are [any] and
// noexcept; those that build text allocate and are [ui].
//
// The binary encodings are in ChordEncoding.h, the MIDI-clip form in
// ChordMidiClip.h.

#include "chords/ChordType.h"
#include "chords/GuitarVoicing.h"
#include "chords/NoteName.h"
#include "chords/UserChordName.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace ptx {

// The screen area where the chart view last drew a chord's symbol; the view
// owns its meaning, the chord only carries it. [any]
struct DisplayRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    bool isEmpty() const noexcept { return right <= left || bottom <= top; }
    bool operator==(const DisplayRect&) const = default;
};

struct Chord {
    static constexpr int kMaxUserNotes = 6;
    // staffStep() of a chord without a position note. Kept apart from every
    // real step (which lies within a few hundred of 0) so it cannot be taken
    // for one.
    static constexpr int kNoStaffStep = 0xFFFE;

    NoteName root;
    NoteName bass;
    NoteName position{0, NoteName::kNoLetter, 5};
    bool isUser = false;
    std::int16_t typeIndex = 0; // a user chord keeps the type it was derived from
    UserChordName userName;
    std::int16_t userNoteCount = 0;
    std::array<std::int16_t, kMaxUserNotes> userNotes{}; // MIDI notes, as played or voiced
    DisplayRect displayRect;
    GuitarVoicing voicing;

    // [any] Back to the state of a new chord: no root, no bass, no position
    // (octave 5), table type 0, no user notes or name.
    void clear() noexcept;

    // [any] Root from a note-menu code, then the type from a chord code. The
    // result is a table chord: a chord chosen from the type menus is never a
    // user chord, whatever the slot held before.
    void setFromMenu(int rootCode, int chordCode) noexcept;
    // [any] The first table row with this family, level and sub; row 0 (the
    // major triad) when none has them.
    void setTypeByCode(int family, int level, int sub) noexcept;
    // [any] Bass letter and accidental from a note-menu code ("None" clears
    // the slash bass). False, and no change, for a code past "None".
    bool setBass(int bassCode) noexcept;

    // [any] User chords: same root, bass and notes in order. Table chords:
    // same type, root, bass and position. A user chord never equals a table chord.
    bool equals(const Chord& other) const noexcept;
    // [any] Sort orders of the chord banks.
    static bool orderByRoot(const Chord& a, const Chord& b) noexcept;
    static bool orderByName(const Chord& a, const Chord& b) noexcept;

    // [any] The table row of typeIndex (row 0 for a damaged index).
    const ChordType& type() const noexcept { return chordType(typeIndex); }
    // [any] The user notes, no more than kMaxUserNotes even if the count says so.
    std::span<const std::int16_t> userNoteList() const noexcept;
    // [any] Stores the first kMaxUserNotes of `notes` as the user notes.
    void setUserNotes(std::span<const std::int16_t> notes) noexcept;

    // [any] userName for a user chord, else the row's display name (with markup).
    std::string_view typeDisplayName() const noexcept;
    // [any] The root letter "C".."B", "NC" without a root; the accidental is
    // shown separately.
    std::string_view rootText() const noexcept;
    // [ui] "/" and the bass letter when there is a bass with a pitch class
    // other than the root's; else empty. Pitch classes decide, because the
    // voicer sets the root's octave while a same-named bass keeps none, and
    // C over C is no slash chord.
    std::string slashText() const;
    // [ui] The type's display name without its markup characters . , [ ] / -
    // ("maj.7" gives "maj7"); the major triad gives "ma". For a user chord
    // this is the name of the type it was derived from.
    std::string plainTypeName() const;
    // [ui] Root letter, accidental text ("# ", "b " or " ") and the plain type
    // name, or the user name for a user chord: "Db m7", "C ma". "NC." without a root.
    std::string chordText() const;
    // [any] Diatonic step of the position note above E of octave 5 (the
    // bottom line of the treble staff); 0 for a no-chord or the bass-only
    // type; kNoStaffStep without a position note.
    int staffStep() const noexcept;

    // [any] Sets the position note to `pitch`, spelled on the letter of the
    // chord degree it plays (the 3rd of E major is G#, the 7th of C7 Bb).
    // Pitches that are no tone of the type get the default spelling.
    void spellPosition(int pitch) noexcept;
    // [any] Respells root and bass, and the position note of a user chord.
    void enharmonicChange() noexcept;
};

} // namespace ptx
