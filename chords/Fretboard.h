#pragma once
// Fretboard: the six strings of a guitar in standard tuning (E2 A2 D3 G3 B3
// E4) and the test of a grip one left hand holds — one note per string,
// strings used from the top down without gaps except one muted string, the
// stopped frets within reach of each other, no more fingers than a hand has
// (one finger may barre strings at one fret). Open strings need no finger.
// The grip search (GripSearch.h) builds chord voicings on it; the command
// line draws its fret diagrams. Every function is [any], noexcept.

#include <array>
#include <span>

namespace ptx {

// One note of a grip: string 0 (high E) .. 5 (low E), fret 0 open.
struct FrettedNote {
    int string = 0;
    int fret = 0;
    int pitch = 0;
    bool operator==(const FrettedNote&) const = default;
};

struct Fretboard {
    static constexpr int kStrings = 6;
    // The open strings, high E first.
    static constexpr std::array<int, kStrings> kOpenPitches = {64, 59, 55, 50, 45, 40};
    // A 24-fret neck and a little beyond: a MIDI guitar may sound a top note
    // a real neck lacks, the hand keeps its shape up there.
    static constexpr int kMostFret = 30;
    // The most frets between the lowest and the highest stopped note.
    static constexpr int kReach = 4;
    static constexpr int kFingers = 4;

    // The open pitch of string s (0 high E .. 5 low E).
    static constexpr int openPitch(int s) noexcept { return kOpenPitches[std::size_t(s < 0 ? 0 : s > 5 ? 5 : s)]; }

    // Fingers a grip needs (frets in string order, 0 open): one per run of
    // strings stopped at the same fret, where a run may pass strings stopped
    // higher (one finger barres across them, another frets above the barre)
    // but not a string stopped lower or left open.
    static int fingersFor(std::span<const int> frets) noexcept;

    // Whether the notes (top first, strings ascending) form a grip one hand
    // holds: each on its string's pitch at a fret 0..kMostFret, strings in
    // order with at most one muted string between two played ones, pitches
    // falling from string to string, stopped frets within kReach and at most
    // kFingers fingers.
    static bool playable(std::span<const FrettedNote> notes) noexcept;

    // The highest string from which `voices` (distinct pitches, highest
    // first) lie on adjacent strings as a playable grip; -1 when none does.
    static int topString(std::span<const int> voices) noexcept;
};

} // namespace ptx
