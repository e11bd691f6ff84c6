#pragma once
// ChordTones: what each pitch class means in a chord — root, third (or the
// 4th of a suspended chord), natural fifth, seventh, an altered tone (b5, #5,
// b9, #9, #11, b13) or a colour tone (6, 9, 11, 13) — and which of them a
// voicing must never drop: the third, the seventh, every altered tone and
// the colour that names the type (the 6, and the highest natural 9, 11 or
// 13). The grip search and the alternating bass read it. [any], noexcept.

#include <array>
#include <cstdint>

namespace ptx {

struct ChordType;

enum class ToneRole : std::uint8_t { None, Root, Third, Fifth, Seventh, Altered, Colour };

struct ChordTones {
    int rootClass = -1;
    std::array<ToneRole, 12> roles{}; // by interval above the root
    std::uint16_t required = 0;       // interval bits a voicing must hold
    int fifthInterval = 7;            // the chord's fifth, altered or not; 7 when it has none

    // The tones of a table type on a root pitch class.
    static ChordTones of(const ChordType& type, int rootClass) noexcept;
    // Tones read from the intervals of the given pitch classes above the
    // root, when no type is known (the tritone read as the flat 5 or the
    // sharp 11 by knob 412's choice).
    static ChordTones fromClasses(std::uint16_t classMask, int rootClass, bool tritoneIsSharpEleven) noexcept;

    static int mod12(int v) noexcept { return ((v % 12) + 12) % 12; }
    int interval(int pitch) const noexcept { return mod12(pitch - rootClass); }
    ToneRole roleOf(int pitch) const noexcept { return roles[std::size_t(interval(pitch))]; }
    bool isTone(int pitch) const noexcept { return roleOf(pitch) != ToneRole::None; }
    bool isRequired(int pitch) const noexcept { return (required >> interval(pitch)) & 1u; }
};

} // namespace ptx
