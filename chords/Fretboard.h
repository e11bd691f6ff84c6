#pragma once
// Fretboard: can one left hand hold a set of voices, one per string, on
// adjacent strings of a six-string guitar? This is the test the voicing
// rules use to choose between ways of spreading a chord; the guitar is
// imagined retuned so that its low E lies on the lowest note the voicing may
// use (GuitarRange::lowestAllowed), as stringsBelow does. [any]

#include <span>

namespace ptx {

struct Fretboard {
    static constexpr int kStrings = 6;
    static constexpr int kFrets = 22;      // a common electric neck
    static constexpr int kReachFrets = 3;  // one finger per fret over four frets
    static constexpr int kFingers = 4;     // a finger may barre strings at one fret

    int lowE = 40;

    // [any] The open pitch of string s (0 high E .. 5 low E).
    int openPitch(int s) const noexcept;

    // [any] The highest string the top voice can sit on with the others on
    // the strings below it, each fret between 0 and kFrets, the fretted ones
    // within kReachFrets of each other and needing at most kFingers fingers
    // (a finger may barre neighbouring strings at one fret); -1 when no
    // string works. `voices` are distinct pitches, highest first.
    int topString(std::span<const int> voices) const noexcept;

    bool canHold(std::span<const int> voices) const noexcept { return topString(voices) >= 0; }
};

} // namespace ptx
