#pragma once
// Stroke: one stroke as the strum generator plays it — which voices it
// reaches, in which direction, how loud, and when. Pattern and audition
// strokes are resolved from their code's row in the stroke code table; keyboard
// keys (codes 23..127) are resolved by the keyboard zones, since their kind
// depends on where the key lies. [any], noexcept, allocation-free.

#include "realtime/TimeTypes.h"
#include "strum/StrokeCode.h"

#include <cstdint>

namespace ptx {

// Which voices of the voicing a strum reaches.
enum class StrumLayer : std::uint8_t {
    All,       // every voice the stroke kind allows
    BassLayer, // only the bass layer (the lowest knob 112 voices)
};

struct Stroke {
    std::int16_t code = 0;
    std::int16_t velocity = 100; // input velocity 1..127
    Millis time;                 // engine clock
    StrokeKind kind = StrokeKind::Normal;
    bool up = false;
    std::int8_t grace = 0;       // semitones added to the pitch: -3..-1 for graces
    // Single strings and graces: the voice counted from the top (1 = top
    // voice). Bass strokes: 1 Bass I (the chord's bass), 2 Bass II (the
    // alternative bass). Audition strings: the guitar string 1..6.
    std::int8_t target = 0;
    bool exactString = false;    // audition of one guitar string: silent when no voice sits on it
    bool audition = false;       // codes 128..158
    bool autoNoteOff = false;    // keyboard strokes in the auto note off mode
    StrumLayer layer = StrumLayer::All;

    constexpr bool isStrum() const noexcept
    {
        return kind == StrokeKind::Normal || kind == StrokeKind::Muted || kind == StrokeKind::Slow
            || kind == StrokeKind::Top || kind == StrokeKind::MutedTop || kind == StrokeKind::ChordAudition;
    }
    constexpr bool isSingleVoice() const noexcept
    {
        return kind == StrokeKind::Bass || kind == StrokeKind::SingleString || kind == StrokeKind::Grace;
    }
};

// [any] The stroke of a pattern or audition code (0..22, 128..158). Codes
// whose direction comes from the keyboard settings take `keyboardUp`.
// Codes without a row (keyboard keys) and unassigned audition codes give a
// stroke of kind Unassigned, which plays nothing.
Stroke strokeFromCode(int code, int velocity, Millis time, bool keyboardUp = false) noexcept;

} // namespace ptx
