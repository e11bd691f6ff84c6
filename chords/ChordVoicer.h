#pragma once
// ChordVoicer: turns a Chord into its guitar voicing — the notes a
// guitarist's left hand holds, the top note as the chord's position, a
// separate bass where the chord asks for one — and respells the chord's
// root, bass and position from the result. Behind it: entering and changing
// chords, the chart's "+"/"−" position keys, "Smooth position" and
// "refresh".
//
// Table chords: the type's shape whose top note lies nearest the target
// (ShapeSelection) is moved there, gets its root or slash bass, goes through
// guitarization (Guitarization) and must pass the acceptance tests the
// player switched on (knobs 132–134); a failing candidate makes the search
// move on to the next position. User chords: the user's notes are inverted
// toward the target and otherwise kept as they are.
//
// One voicer per instance (it holds the instance's KnobSet, whose values it
// reads at every request) and per thread. It keeps the last finished voicing
// for continuity: the advanced voicing rules lead voices from it.
// Allocation-free and lock-free: every function is [any] and noexcept.

#include "chords/GuitarRange.h"
#include "chords/GuitarVoicing.h"
#include "chords/ShapeSelection.h"

namespace ptx {

class KnobSet;
struct Chord;

class ChordVoicer {
public:
    explicit ChordVoicer(const KnobSet& knobs) noexcept : knobs_(knobs) {}

    // [any] Voices `chord`: direction 0 nearest, +1 next higher position,
    // -1 next lower; target a top-note pitch or -1 (the position note).
    // Sets the chord's voicing, its user notes (the voiced pitches, top
    // first, for table chords too), root, bass and position spellings. A
    // no-chord gets an empty voicing.
    void voiceChord(Chord& chord, int direction, int target) noexcept;

    // [any] Voices `chord` nearest to the position of `previous`, leading its
    // voices from previous's voicing. No target when `previous` is the chord
    // itself or the chord is a user chord.
    void voiceNear(Chord& chord, const Chord& previous) noexcept;

    // [any] One position up or down from the chord's own position; table
    // chords with a root only (others are left alone).
    void positionUp(Chord& chord) noexcept;
    void positionDown(Chord& chord) noexcept;

    // [any] Voices the chord again at its own position.
    void refresh(Chord& chord) noexcept;

    // [any] The strings whose open note could sound under `top`, for a
    // voicing of as many voices as the last one.
    int stringsBelow(int top) const noexcept;

    // [any] Whether the last table chord passed the acceptance tests; false
    // when no position did and the nearest candidate was kept.
    bool lastAccepted() const noexcept { return accepted_; }

    // [any] The last finished voicing (also copied into the chord).
    const GuitarVoicing& voicing() const noexcept { return working_; }

    // [any] Forgets the previous voicing, so the next one is led from nothing.
    void forgetPrevious() noexcept { working_.previous = {}; }

    // What one voicing hands on to the next besides the chord and the
    // Knobs: the memory of the last voicing and a requested bass.
    struct Carry {
        GuitarVoicing::Memory previous;
        std::int16_t requestedBass = -1;
        std::int16_t requestedBassAccidental = 0;
        bool operator==(const Carry&) const = default;
    };
    // [any] What the next voicing starts from.
    Carry carry() const noexcept
    {
        return {working_.previous, working_.requestedBass, working_.requestedBassAccidental};
    }
    // [any] How often the Knobs the voicer reads have changed.
    std::int32_t knobChanges() const noexcept;
    // [any] Leaves the voicer as voicing a chord into `voiced` left it.
    void resume(const GuitarVoicing& voiced, bool accepted) noexcept
    {
        working_ = voiced;
        accepted_ = accepted;
    }
    // [any] Goes on where `other` stands (a chart read into a stand-in).
    void resumeFrom(const ChordVoicer& other) noexcept { resume(other.working_, other.accepted_); }
    // [any] The Knobs the voicer reads.
    const KnobSet& knobs() const noexcept { return knobs_; }

private:
    void voiceTableChord(Chord& chord, int direction, int target) noexcept;
    void voiceUserChord(Chord& chord, int direction, int target) noexcept;
    void build(const Chord& chord, const ShapeChoice& choice, const GuitarRange& range) noexcept;
    bool passesAcceptance(const Chord& chord, const GuitarRange& range) const noexcept;
    void respellTableChord(Chord& chord) noexcept;
    void finish(Chord& chord) noexcept;

    const KnobSet& knobs_;
    GuitarVoicing working_;
    bool accepted_ = true;
};

} // namespace ptx
