#pragma once
// ChordType: one row of the chord type table, the program's chord
// vocabulary of 68 types. Each row names the type as the chart draws it
// (with its display markup), lists the tones and their scale degrees (for
// spelling), the intervals chord recognition listens for, and the guitar
// shapes the voicing chooses from. The rows live in ChordTypeTable.cpp as
// text that reads like the table, parsed at compile time. Static data: every
// function here is [any].

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace ptx {

inline constexpr int kChordTypeCount = 68;
inline constexpr int kBassOnlyTypeIndex = 67; // the root alone; shares the major triad's code
inline constexpr int kChordCodeFirst = 20000;
inline constexpr int kChordCodeLast = 25499;

// A chord code 20000 + 1000 × family + 100 × level + sub, taken apart.
struct ChordCode {
    int family = 0; // 1 major and dominant, 2 minor, 3 suspended, 4 diminished, 5 augmented
    int level = 0;  // 1 triads to sevenths, 2 ninths, 3 elevenths, 4 thirteenths
    int sub = 0;    // 1-based place within family and level

    static constexpr ChordCode fromCode(int code) noexcept
    {
        const int c = code - kChordCodeFirst;
        return {c / 1000, c / 100 % 10, c % 100};
    }
    constexpr int code() const noexcept { return kChordCodeFirst + 1000 * family + 100 * level + sub; }
};

struct ChordType {
    static constexpr int kMaxTones = 8;     // zero-terminated
    static constexpr int kMaxIntervals = 7; // zero-terminated
    static constexpr int kMaxShapes = 7;    // a list ends at the first empty shape
    static constexpr int kMaxShapeNotes = 7; // zero-terminated
    static constexpr int kToneRoot = 36;    // tones and shapes are written over C = 36

    std::string_view displayName; // with the chart's display markup
    std::array<std::int16_t, kMaxTones> tones{};   // MIDI notes over the root 36, root first
    std::array<std::int16_t, kMaxTones> degrees{}; // scale degree of each tone: 1, 3, 4, 5, 6, 7, 9, 11, 13
    std::int32_t family = 0;
    std::int32_t level = 0;
    std::int16_t sub = 0;
    std::array<std::int16_t, kMaxIntervals> intervals{}; // recognition: ascending semitones above the root
    std::array<std::int16_t, kMaxIntervals> omittable{}; // non-zero: may be missing from a played chord
    bool main = false;     // among the ten types at the top of the chord menu
    bool rootBass = false; // the voicing always adds the root as a separate bass
    std::array<std::array<std::int16_t, kMaxShapeNotes>, kMaxShapes> shapes{}; // ascending, over C = 36

    constexpr ChordCode chordCode() const noexcept { return {family, level, sub}; }
    constexpr int code() const noexcept { return chordCode().code(); }

    int toneCount() const noexcept;
    int intervalCount() const noexcept;
    int shapeCount() const noexcept;
    // The notes of shape i (empty past the last shape).
    std::span<const std::int16_t> shape(int i) const noexcept;
};

// [any] The whole table, index 0..67.
std::span<const ChordType, kChordTypeCount> chordTypeTable() noexcept;

// [any] Row `index`; row 0 (the major triad) for an index outside the table,
// so a damaged type index can never read past it.
const ChordType& chordType(int index) noexcept;

// [any] The first row, in index order, with this family, level and sub; -1
// when none has them. The bass-only row repeats the major triad's code and
// is therefore never found.
int findChordType(ChordCode code) noexcept;

} // namespace ptx
