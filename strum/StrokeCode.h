#pragma once
// Stroke codes: the note numbers that name a guitar stroke. A rhythm
// pattern is a MIDI file whose notes are stroke codes 0..22 ("NORMAL Down",
// "Mute Up", "Bass I", "Grace 2", ...); the rendered pattern track carries the
// same codes to the input dispatcher, and the editor triggers codes 128..158
// to audition chords, strings and strokes through the same machinery. Each
// code fixes the stroke's kind (which strings it plays and how), its strum
// direction and, for grace strokes, how many semitones below the target the
// grace note starts.
//
// The rows live in StrokeCodeTable.cpp, one per code, as the table reads on
// paper. Static data: every function here is [any], noexcept and free of
// allocation, so the strum generator may call them on the real-time path.

#include <cstdint>
#include <span>
#include <string_view>

namespace ptx {

// What the generator does with a stroke.
enum class StrokeKind : std::uint8_t {
    Normal,        // a full strum
    Muted,         // a muted strum
    Slow,          // a slow strum
    Top,           // a strum of the upper strings only
    MutedTop,      // the same, muted
    Bass,          // the chord's bass (Bass I) or its alternative bass (Bass II)
    SingleString,  // one string of the chord
    Grace,         // one note sliding up from below the target
    ChordAudition, // the chart's chord audition keys
    Unassigned,    // a code in the audition range that names no stroke
};

// Down strokes play from the lowest voice to the highest, up strokes the
// other way; the remaining codes take their direction from the keyboard
// settings. The values are those strumDirection answers.
enum class StrokeDirection : std::int8_t {
    Down = -1,
    FromKeyboard = 0,
    Up = 1,
};

struct StrokeInfo {
    std::int16_t code;
    std::string_view name;
    StrokeKind kind;
    StrokeDirection direction;
    std::int8_t graceInterval; // semitones added to the target pitch: -3..-1 for graces, else 0
    std::int8_t string;        // guitar string a single-string stroke names, 1 the highest; else 0
    std::int16_t auditionOf;   // for the audition forms 128 + c: the pattern stroke c; else -1

    constexpr bool isMuted() const noexcept { return kind == StrokeKind::Muted || kind == StrokeKind::MutedTop; }
    constexpr bool isTop() const noexcept { return kind == StrokeKind::Top || kind == StrokeKind::MutedTop; }
    constexpr bool isSlow() const noexcept { return kind == StrokeKind::Slow; }
};

inline constexpr int kFirstPatternStroke = 0;
inline constexpr int kLastPatternStroke = 22;
inline constexpr int kFirstAuditionStroke = 128;
inline constexpr int kLastAuditionStroke = 158;

// The codes the library's patterns use most, by name.
inline constexpr int kStrokeBassII = 8;
inline constexpr int kStrokeBassI = 9;
inline constexpr int kStrokeNormalDown = 17;
inline constexpr int kStrokeNormalUp = 18;
// The chart view's chord audition (the whole chord) and its string
// auditions: kStrokeAuditionString1 - 1 + string number, strings 1..6.
inline constexpr int kStrokeChordAudition = 152;
inline constexpr int kStrokeChordAuditionNext = 153;
inline constexpr int kStrokeAuditionString1 = 142;

constexpr bool isPatternStroke(int code) noexcept
{
    return code >= kFirstPatternStroke && code <= kLastPatternStroke;
}

constexpr bool isAuditionStroke(int code) noexcept
{
    return code >= kFirstAuditionStroke && code <= kLastAuditionStroke;
}

// [any] Rows 0..22, in code order.
std::span<const StrokeInfo> patternStrokes() noexcept;
// [any] Rows 128..158, in code order.
std::span<const StrokeInfo> auditionStrokes() noexcept;

// [any] The row of a pattern or audition stroke; nullptr for every other
// code (keyboard keys 23..127 have no fixed row: their kind follows from the
// keyboard zone they lie in).
const StrokeInfo* findStroke(int code) noexcept;

// [any] The stroke's name; empty for codes without a row.
std::string_view strokeName(int code) noexcept;

} // namespace ptx
