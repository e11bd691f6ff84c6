/*
 * Holds the single-finger chord table as one constant array whose row index equals its code, and
 * hands out rows and their shapes without copying. Unused shape and note slots in the initialisers
 * are zero-filled, and those zeros act as terminators: a shape whose first note is 0 ends the
 * shape list, and a 0 note ends a shape.
 */
#include "chords/SingleFingerShapes.h"

#include <algorithm>

namespace ptx {
namespace {

// clang-format off
constexpr std::array<SingleFingerShape, kSingleFingerCodeCount> kRows = {{
    // code type chord                 shapes over C = 60
    { 0,  0, "major",               {{{60, 64, 67}, {55, 60, 64}, {52, 55, 60}}}},
    { 1, 36, "minor",               {{{60, 63, 67}, {55, 60, 63}, {51, 55, 60}}}},
    { 2, 66, "augmented",           {{{36, 40, 44}, {36, 52, 56, 60}, {36, 56, 60, 64}, {36, 68, 72, 76}}}},
    { 3, 58, "suspended",           {{{36, 41, 43}, {41, 43, 48}, {43, 48, 53}}}},
    { 4,  2, "seventh",             {{{40, 43, 46, 48}, {43, 46, 48, 52}, {46, 48, 52, 55}}}},
    { 5,  3, "seventh flat five",   {{{58, 60, 64, 66}, {60, 64, 66, 70}, {64, 66, 70, 72}}}},
    { 6,  4, "seventh sharp five",  {{{58, 60, 64, 68}, {60, 64, 68, 70}, {64, 68, 70, 72}}}},
    { 7,  7, "major seventh",       {{{59, 60, 64, 67}, {55, 59, 60, 64}, {60, 64, 67, 71}}}},
    { 8, 39, "minor seventh",       {{{39, 46, 48}, {46, 48, 51, 55}, {43, 46, 48, 51}}}},
    { 9, 41, "half-diminished",     {{{58, 60, 63, 66}, {54, 58, 60, 63}, {60, 63, 66, 70}}}},
    {10, 42, "minor major seventh", {{{59, 60, 63, 67}, {55, 59, 60, 63}, {60, 63, 67, 71}}}},
    {11, 65, "diminished seventh",  {{{45, 48, 51, 54}, {36, 51, 54, 57, 60}, {36, 54, 57, 60, 63}}}},
    {12,  1, "sixth",               {{{57, 60, 64, 67}, {55, 57, 60, 64}, {60, 64, 67, 69}}}},
    {13, 37, "minor sixth",         {{{57, 60, 63, 67}, {55, 57, 60, 63}, {60, 63, 67, 69}}}},
    {14, 11, "added ninth",         {{{55, 60, 62, 64}, {60, 64, 67, 74}, {62, 64, 67, 72}}}},
    {15, 59, "seventh suspended",   {{{41, 43, 46, 48}, {43, 46, 48, 53}, {46, 48, 53, 55}}}},
    {16, 13, "ninth",               {{{58, 62, 64, 67}, {60, 64, 70, 74}, {64, 67, 70, 74}}}},
    {17, 46, "minor ninth",         {{{58, 62, 63, 67}, {60, 63, 70, 74}, {63, 67, 70, 74}}}},
    {18, 22, "major ninth",         {{{59, 62, 64, 67}, {60, 64, 71, 74}, {64, 67, 71, 74}}}},
}};
// clang-format on

} // namespace

int SingleFingerShape::shapeCount() const noexcept
{
    // Counts the shapes before the first empty one: "major" lists three, so slot 3 is all zeros
    // and the count is 3; a row filling all four slots has no terminator, find_if returns end and
    // the count is 4.
    return int(std::find_if(shapes.begin(), shapes.end(), [](const auto& s) { return s[0] == 0; }) - shapes.begin());
}

std::span<const std::int16_t> SingleFingerShape::shape(int i) const noexcept
{
    // An index past the row's shapes yields an empty span rather than reading a zero-filled slot.
    if (i < 0 || i >= shapeCount())
        return {};
    const auto& notes = shapes[std::size_t(i)];
    // A shape using all six slots has no zero, so find returns end and the span covers all six
    // notes.
    const auto end = std::find(notes.begin(), notes.end(), std::int16_t{0});
    return {notes.data(), std::size_t(end - notes.begin())};
}

std::span<const SingleFingerShape, kSingleFingerCodeCount> singleFingerShapes() noexcept
{
    return kRows;
}

const SingleFingerShape* singleFingerShape(int code) noexcept
{
    // Codes outside 0..18, kSingleFingerNoChange (24) among them, have no row.
    if (code < 0 || code >= kSingleFingerCodeCount)
        return nullptr;
    // The rows are listed in code order, so the code indexes the array directly.
    return &kRows[std::size_t(code)];
}

} // namespace ptx
