#pragma once
// GripSearch: the chord as a guitarist's left hand holds it. From the top
// note (the chord's position, which never changes) down, the strings below
// are filled with chord tones so that the result is a grip on the
// fretboard (Fretboard.h): one note per string, strings from the top down
// without gaps except one muted string, stopped frets within reach, open
// strings where they are chord tones.
//
// Among all grips the search keeps the one a rhythm player would choose,
// weighing, from the heaviest down: every tone that names the chord is there
// (third, seventh, altered tones, the naming colour); the root (or the slash
// bass) is on the lowest string; at least four strings sound and as many as
// the voice limit allows; doublings fall on the root, then the fifth (or on
// the degrees knobs 419–421 ask for), never on tensions; open strings ring;
// the hand is not stretched; the grip lies low on the neck and, with voice
// leading on, near the previous chord. The weights are in GripSearch.cpp.
//
// Bounded search: at most six strings, a handful of frets each inside one
// hand's reach; no allocation, no lock. [any], noexcept.

#include "chords/ChordTones.h"
#include "chords/Fretboard.h"
#include "chords/GuitarRange.h"

#include <array>
#include <cstdint>
#include <span>

namespace ptx {

struct GripPreferences {
    bool doubleSeventh = false; // knob 419
    bool doubleFifth = false;   // knob 420
    bool doubleThird = false;   // knob 421
    bool closeSeventh = false;  // knob 418: the 7th right under a root
    bool rootAlways = false;    // knob 408: the root on the lowest string above all
    bool flatNineApart = false; // knob 413: no root a semitone under the flat 9
    int secondsBelow = -1;      // knobs 414/415: no seconds under this pitch (-1 off)
    int bassRegisterTop = 54;   // knob 409: the lowest note should not lie above it
    int bassGap = 4;            // knob 410: a separate bass this far under the voice above it
    bool spanTest = true;       // knob 133: the least spans of 3..6 voices
    bool voiceLeading = true;   // knob 407: stay near the previous voicing
};

struct GripRequest {
    int top = -1;                // the top note, fixed
    ChordTones tones;
    int bassClass = -1;          // a separate bass the lowest string must hold (slash or root bass), -1 none
    int mostVoices = 6;          // the voice limit, a separate bass included
    GuitarRange range;           // lowest allowed notes
    GripPreferences prefs;
    std::span<const std::int16_t> previous; // the previous voicing, top first
};

struct Grip {
    std::array<FrettedNote, Fretboard::kStrings> notes{}; // top first
    int count = 0;
    int cost = 0;
    int missing = 0; // tones that name the chord and are not held

    std::span<const FrettedNote> list() const noexcept { return {notes.data(), std::size_t(count)}; }
    bool empty() const noexcept { return count == 0; }
};

struct GuitarVoicing;

// [any] The best grip for the request; empty when the top note lies on no
// string or no grip meets the hard rules (playable, within the voice limit
// and the range, the separate bass lowest, the span test when on).
Grip findGrip(const GripRequest& request) noexcept;

// [any] A finished voicing as the grip that plays it: each voice on its
// string, a separate bass on the string under the chord voices where it
// fits the hand. Empty when a voice lies on no string (voicings the rules
// shaped without a grip, e.g. above the frets).
Grip gripOfVoicing(const GuitarVoicing& voicing) noexcept;

} // namespace ptx
