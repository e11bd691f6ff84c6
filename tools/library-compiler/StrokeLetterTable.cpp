// The stroke letters of the library source and their velocities, one row per
// letter as docs/library-source.md lists them.

#include "tools/library-compiler/StrokeLetter.h"

#include "strum/StrokeCode.h"

#include <array>

namespace ptx {
namespace {

using V = VelocityClass;

// clang-format off
constexpr std::array<StrokeLetter, 25> kLetters = {{
    // letter code class         ghost letter
    {'D', 17, V::StrumDown, false}, // NORMAL Down
    {'U', 18, V::StrumUp,   false}, // NORMAL Up
    {'d', 17, V::StrumDown, true},  // NORMAL Down, ghosted
    {'u', 18, V::StrumUp,   true},  // NORMAL Up, ghosted
    {'x', 19, V::MuteDown,  false}, // Mute Down
    {'X', 20, V::MuteUp,    false}, // Mute Up
    {'S', 21, V::StrumDown, false}, // Slow Down
    {'s', 22, V::StrumUp,   false}, // Slow Up
    {'T',  4, V::StrumDown, false}, // Top Down
    {'t',  5, V::StrumUp,   false}, // Top Up
    {'m',  6, V::MuteDown,  false}, // Mute Top Down
    {'M',  7, V::MuteUp,    false}, // Mute Top Up
    {'B',  9, V::Bass,      false}, // Bass I
    {'b',  8, V::Bass,      false}, // Bass II
    {'1', 13, V::String,    false}, // 1st string
    {'2', 12, V::String,    false}, // 2nd string
    {'3', 11, V::String,    false}, // 3rd string
    {'4', 10, V::String,    false}, // 4th string
    {'h', 16, V::Grace,     false}, // Grace 1 (a half step below)
    {'g', 15, V::Grace,     false}, // Grace 2
    {'k', 14, V::Grace,     false}, // Grace 3
    {'H',  3, V::Grace,     false}, // Top Grace 1
    {'G',  2, V::Grace,     false}, // Top Grace 2
    {'K',  1, V::Grace,     false}, // Top Grace 3
    {'o',  0, V::Keyboard,  false}, // the keyboard's own stroke
}};

constexpr std::array<TouchVelocities, 8> kVelocities = {{
    // class         normal accented ghosted
    {V::StrumDown,   96,    116,     60},
    {V::StrumUp,     86,    110,     54},
    {V::MuteDown,    80,    110,     58},
    {V::MuteUp,      74,    104,     54},
    {V::Bass,        92,    110,     64},
    {V::String,      88,    106,     60},
    {V::Grace,       84,    100,     60},
    {V::Keyboard,    90,    112,     60},
}};
// clang-format on

constexpr bool everyCodeHasOneLetter()
{
    for (int code = kFirstPatternStroke; code <= kLastPatternStroke; ++code) {
        int plain = 0;
        for (const auto& l : kLetters)
            plain += (l.code == code && !l.ghostLetter) ? 1 : 0;
        if (plain != 1)
            return false;
    }
    return true;
}
static_assert(everyCodeHasOneLetter(), "each stroke code needs exactly one plain letter");

constexpr bool velocityRowsInClassOrder()
{
    for (std::size_t i = 0; i < kVelocities.size(); ++i)
        if (static_cast<std::size_t>(kVelocities[i].velocityClass) != i)
            return false;
    return true;
}
static_assert(velocityRowsInClassOrder());

} // namespace

std::span<const StrokeLetter> strokeLetters() noexcept
{
    return kLetters;
}

const StrokeLetter* findStrokeLetter(char letter) noexcept
{
    for (const auto& l : kLetters)
        if (l.letter == letter)
            return &l;
    return nullptr;
}

const StrokeLetter* letterOfCode(int code) noexcept
{
    for (const auto& l : kLetters)
        if (l.code == code && !l.ghostLetter)
            return &l;
    return nullptr;
}

int touchVelocity(VelocityClass velocityClass, StrokeTouch touch) noexcept
{
    const TouchVelocities& row = kVelocities[static_cast<std::size_t>(velocityClass)];
    switch (touch) {
    case StrokeTouch::Accented: return row.accented;
    case StrokeTouch::Ghosted: return row.ghosted;
    case StrokeTouch::Normal: break;
    }
    return row.normal;
}

} // namespace ptx
