#pragma once
// StrumVoicing: the notes a stroke can play — the chord's voiced notes from
// the highest to the lowest, at most seven including a separate bass, each
// with its bass mark and its string, and the alternating bass of "Bass II".
// It is all the strum generator needs of a chord, so it can be built from a
// finished GuitarVoicing, from a live keyboard voicing, or straight from
// pitches (the command line's --voicing). Plain value, fixed capacity: every
// function is [any], noexcept and allocation-free.

#include "chords/GuitarVoicing.h"

#include <array>
#include <cstdint>
#include <span>

namespace ptx {

struct StrumVoice {
    std::int16_t pitch = -1; // -1: no pitch, the voice is skipped
    BassMark bassMark = BassMark::None;
    std::int16_t string = 0; // 0 the highest string .. 5, 6 the separate bass
    bool operator==(const StrumVoice&) const = default;
};

struct StrumVoicing {
    static constexpr int kMaxVoices = 7;

    std::array<StrumVoice, kMaxVoices> voices{}; // highest first
    std::int16_t count = 0;
    std::int16_t firstString = 0; // the guitar string of the top voice (0 the highest)
    // The alternating bass: a voice of the voicing (index), or a note of its
    // own (alternateVoice -1, the note in `alternate`); no pitch when none.
    std::int16_t alternateVoice = -1;
    StrumVoice alternate;

    // Voices from pitches given highest first, none of them a bass, on
    // adjacent strings from the top; pitches beyond seven are dropped,
    // pitches outside 0..127 kept as "no pitch".
    static StrumVoicing fromPitches(std::span<const int> pitches) noexcept;

    // The voices of a finished voicing. A voicing of more than seven voices
    // keeps its top six and its lowest (the bass a Bass I stroke names).
    static StrumVoicing fromGuitarVoicing(const GuitarVoicing& voicing) noexcept;

    std::span<const StrumVoice> list() const noexcept { return {voices.data(), std::size_t(count)}; }
    bool empty() const noexcept { return count == 0; }
    bool operator==(const StrumVoicing&) const = default;
};

} // namespace ptx
