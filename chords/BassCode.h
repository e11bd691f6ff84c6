#pragma once
// The note-menu codes: the root and bass popups name a spelled note by
// 56000 + k. Sharp menus use the sharp names' codes, flat menus the flat
// ones; naturals share one code. 56017 is "None". [any]

#include <array>
#include <cstdint>
#include <string_view>

namespace ptx {

struct BassCodeEntry {
    std::string_view name;
    std::int32_t letter;
    std::int32_t accidental;
};

inline constexpr int kBassCodeFirst = 56000; // C
inline constexpr int kBassCodeNone = 56017;

// Row k is code 56000 + k.
inline constexpr std::array<BassCodeEntry, 18> kBassCodes = {{
    {"C", 0, 0},  {"C#", 0, 1},  {"Db", 1, -1},
    {"D", 1, 0},  {"D#", 1, 1},  {"Eb", 2, -1},
    {"E", 2, 0},
    {"F", 3, 0},  {"F#", 3, 1},  {"Gb", 4, -1},
    {"G", 4, 0},  {"G#", 4, 1},  {"Ab", 5, -1},
    {"A", 5, 0},  {"A#", 5, 1},  {"Bb", 6, -1},
    {"B", 6, 0},
    {"None", 7, 0},
}};

inline constexpr int kBassCodeLastNote = kBassCodeNone - 1; // B

} // namespace ptx
