#pragma once
// The letters of a stroke grid in the library source (docs/library-source.md):
// one letter per stroke code, and the velocity a stroke is written with for
// its touch — normal, accented (">D") or ghosted ("d", "(x)"). The same
// table turns the source into pattern data (the factory-library compiler)
// and pattern data back into a grid (`plektora pattern show --grid`).
// Static data, rows in StrokeLetterTable.cpp. [any]

#include <cstdint>
#include <span>

namespace ptx {

enum class StrokeTouch : std::uint8_t { Normal, Accented, Ghosted };

// Strokes that share their velocities.
enum class VelocityClass : std::uint8_t {
    StrumDown, // D S T
    StrumUp,   // U s t
    MuteDown,  // x m
    MuteUp,    // X M
    Bass,      // B b
    String,    // 1 2 3 4
    Grace,     // g h k G H K
    Keyboard,  // o: the stroke the keyboard settings choose
};

struct StrokeLetter {
    char letter;
    std::uint8_t code; // stroke code 0..22
    VelocityClass velocityClass;
    bool ghostLetter; // d and u: ghosted D and U without parentheses
};

struct TouchVelocities {
    VelocityClass velocityClass;
    std::uint8_t normal;
    std::uint8_t accented;
    std::uint8_t ghosted;
};

// [any]
std::span<const StrokeLetter> strokeLetters() noexcept;
// [any] nullptr for a character that is no stroke letter.
const StrokeLetter* findStrokeLetter(char letter) noexcept;
// [any] The letter a grid shows a stroke code with (D, never d); nullptr
// outside 0..22.
const StrokeLetter* letterOfCode(int code) noexcept;

// [any] The velocity of a stroke of the class and touch, before the
// metric shading of the grid (tools/library-compiler/StrokeGrid.h).
int touchVelocity(VelocityClass velocityClass, StrokeTouch touch) noexcept;

} // namespace ptx
