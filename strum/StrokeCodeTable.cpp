// The stroke code table, one row per code, checked at compile time so a
// row out of place stops the build: the code of row i is its first code + i.

#include "strum/StrokeCode.h"

#include <array>

namespace ptx {
namespace {

using K = StrokeKind;
// Short names that keep the direction column of the rows narrow. Kbd marks rows whose direction
// strokeFromCode takes from the keyboard setting.
constexpr StrokeDirection Down = StrokeDirection::Down;
constexpr StrokeDirection Up = StrokeDirection::Up;
constexpr StrokeDirection Kbd = StrokeDirection::FromKeyboard;

// clang-format off
constexpr std::array<StrokeInfo, kLastPatternStroke + 1> kPatternRows = {{
    // code  name             kind             direction grace string audition of
    {  0,  " ",             K::Normal,        Kbd,   0,  0, -1},
    {  1,  "Top Grace 3",   K::Top,           Down, -3,  0, -1},
    {  2,  "Top Grace 2",   K::Top,           Down, -2,  0, -1},
    {  3,  "Top Grace 1",   K::Top,           Down, -1,  0, -1},
    {  4,  "Top Down",      K::Top,           Down,  0,  0, -1},
    {  5,  "Top Up",        K::Top,           Up,    0,  0, -1},
    {  6,  "Mute Top Down", K::MutedTop,      Down,  0,  0, -1},
    {  7,  "Mute Top Up",   K::MutedTop,      Up,    0,  0, -1},
    {  8,  "Bass II",       K::Bass,          Kbd,   0,  0, -1},
    {  9,  "Bass I",        K::Bass,          Kbd,   0,  0, -1},
    { 10,  "4th string",    K::SingleString,  Kbd,   0,  4, -1},
    { 11,  "3rd string",    K::SingleString,  Kbd,   0,  3, -1},
    { 12,  "2nd string",    K::SingleString,  Kbd,   0,  2, -1},
    { 13,  "1st string",    K::SingleString,  Kbd,   0,  1, -1},
    { 14,  "Grace 3",       K::Grace,         Down, -3,  0, -1},
    { 15,  "Grace 2",       K::Grace,         Down, -2,  0, -1},
    { 16,  "Grace 1",       K::Grace,         Down, -1,  0, -1},
    { 17,  "NORMAL Down",   K::Normal,        Down,  0,  0, -1},
    { 18,  "NORMAL Up",     K::Normal,        Up,    0,  0, -1},
    { 19,  "Mute Down",     K::Muted,         Down,  0,  0, -1},
    { 20,  "Mute Up",       K::Muted,         Up,    0,  0, -1},
    { 21,  "Slow Down",     K::Slow,          Down,  0,  0, -1},
    { 22,  "Slow Up",       K::Slow,          Up,    0,  0, -1},
}};

// The editor's audition strokes. 129..141 repeat the pattern strokes 1..13;
// 128 and 151 name no stroke.
constexpr std::array<StrokeInfo, kLastAuditionStroke - kFirstAuditionStroke + 1> kAuditionRows = {{
    // code  name                         kind              direction grace string audition of
    { 128, "",                           K::Unassigned,    Kbd,   0,  0, -1},
    { 129, "Audition Top Grace 3",       K::Top,           Down, -3,  0,  1},
    { 130, "Audition Top Grace 2",       K::Top,           Down, -2,  0,  2},
    { 131, "Audition Top Grace 1",       K::Top,           Down, -1,  0,  3},
    { 132, "Audition Top Down",          K::Top,           Down,  0,  0,  4},
    { 133, "Audition Top Up",            K::Top,           Up,    0,  0,  5},
    { 134, "Audition Mute Top Down",     K::MutedTop,      Down,  0,  0,  6},
    { 135, "Audition Mute Top Up",       K::MutedTop,      Up,    0,  0,  7},
    { 136, "Audition Bass II",           K::Bass,          Kbd,   0,  0,  8},
    { 137, "Audition Bass I",            K::Bass,          Kbd,   0,  0,  9},
    { 138, "Audition 4th string",        K::SingleString,  Kbd,   0,  4, 10},
    { 139, "Audition 3rd string",        K::SingleString,  Kbd,   0,  3, 11},
    { 140, "Audition 2nd string",        K::SingleString,  Kbd,   0,  2, 12},
    { 141, "Audition 1st string",        K::SingleString,  Kbd,   0,  1, 13},
    { 142, "Audition string 1",          K::SingleString,  Kbd,   0,  1, -1},
    { 143, "Audition string 2",          K::SingleString,  Kbd,   0,  2, -1},
    { 144, "Audition string 3",          K::SingleString,  Kbd,   0,  3, -1},
    { 145, "Audition string 4",          K::SingleString,  Kbd,   0,  4, -1},
    { 146, "Audition string 5",          K::SingleString,  Kbd,   0,  5, -1},
    { 147, "Audition string 6",          K::SingleString,  Kbd,   0,  6, -1},
    { 148, "Audition Grace 3",           K::Grace,         Down, -3,  0, -1},
    { 149, "Audition Grace 2",           K::Grace,         Down, -2,  0, -1},
    { 150, "Audition Grace 1",           K::Grace,         Down, -1,  0, -1},
    { 151, "",                           K::Unassigned,    Kbd,   0,  0, -1},
    { 152, "Chord audition (held)",      K::ChordAudition, Down,  0,  0, -1},
    { 153, "Chord audition",             K::ChordAudition, Down,  0,  0, -1},
    { 154, "Audition Up",                K::Normal,        Up,    0,  0, -1},
    { 155, "Audition Mute Down",         K::Muted,         Down,  0,  0, -1},
    { 156, "Audition Mute Up",           K::Muted,         Up,    0,  0, -1},
    { 157, "Audition Slow Down",         K::Slow,          Down,  0,  0, -1},
    { 158, "Audition Slow Up",           K::Slow,          Up,    0,  0, -1},
}};
// clang-format on

template <std::size_t N>
constexpr bool codesRunFrom(const std::array<StrokeInfo, N>& rows, int first)
{
    // Each row must hold first + i. In the audition table, index 14 must hold 128 + 14 = 142.
    // Being constexpr, the loop runs inside the static_asserts below.
    for (std::size_t i = 0; i < N; ++i)
        if (rows[i].code != first + static_cast<int>(i))
            return false;
    return true;
}

// Adding, removing or moving a row breaks the code-to-index match and stops compilation.
// findStroke depends on this when it indexes by code - first.
static_assert(codesRunFrom(kPatternRows, kFirstPatternStroke));
// The audition rows start at 128, so code 152 sits at index 24.
static_assert(codesRunFrom(kAuditionRows, kFirstAuditionStroke));

} // namespace

std::span<const StrokeInfo> patternStrokes() noexcept
{
    // The span views the static array, so it stays valid for the life of the program.
    return kPatternRows;
}

std::span<const StrokeInfo> auditionStrokes() noexcept
{
    // Covers the 31 rows 128..158, including the two that name no stroke.
    return kAuditionRows;
}

const StrokeInfo* findStroke(int code) noexcept
{
    // Pattern codes index directly: code 17 gives kPatternRows[17], the "NORMAL Down" row.
    if (isPatternStroke(code))
        return &kPatternRows[static_cast<std::size_t>(code - kFirstPatternStroke)];
    // Audition codes are offset by 128: code 137 gives index 9, the "Audition Bass I" row.
    if (isAuditionStroke(code))
        return &kAuditionRows[static_cast<std::size_t>(code - kFirstAuditionStroke)];
    // Keyboard keys 23..127, negative codes and codes above 158 have no row.
    return nullptr;
}

std::string_view strokeName(int code) noexcept
{
    const StrokeInfo* row = findStroke(code);
    // Codes 128 and 151 have rows whose names are empty too, so an empty name alone does not show
    // whether a row exists.
    return row ? row->name : std::string_view{};
}

} // namespace ptx
