#pragma once
// The single-finger shape table: the chords the keyboard's "Kbd/1 finger"
// source plays, one row per result code of the single-finger rules, each
// with the chord type it stands for and up to four hand shapes written over
// the root C = 60 (a shape is moved so its C lands on the played root). The
// key rules select codes 0..4, 8, 11 and 15; the other rows complete the
// family for settings and future key rules. Static data: [any].

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace ptx {

struct SingleFingerShape {
    static constexpr int kMaxShapes = 4;
    static constexpr int kMaxNotes = 6; // zero-terminated
    static constexpr int kShapeRoot = 60;

    int code;
    int typeIndex; // the row of the chord type table this chord is
    std::string_view chord;
    std::array<std::array<std::int16_t, kMaxNotes>, kMaxShapes> shapes; // ascending

    int shapeCount() const noexcept;
    std::span<const std::int16_t> shape(int i) const noexcept;
};

inline constexpr int kSingleFingerCodeCount = 19; // codes 0..18
inline constexpr int kSingleFingerNoChange = 24;  // no key held: the chord stays

// [any] Every row, by code.
std::span<const SingleFingerShape, kSingleFingerCodeCount> singleFingerShapes() noexcept;

// [any] The row of a code; null for kSingleFingerNoChange and unknown codes.
const SingleFingerShape* singleFingerShape(int code) noexcept;

} // namespace ptx
