#pragma once
// PatternEvent: one MIDI event of a rhythm pattern, with its time from the
// pattern start in the pattern's own division. Notes are strokes (the note
// number is a stroke code, strum/StrokeCode.h) and carry their length, so a
// pattern never needs to pair note-offs again. [any]

#include <cstdint>

namespace ptx {

enum class PatternEventKind : std::uint8_t {
    Note,
    PolyPressure,
    Controller,
    Program,
    ChannelPressure,
    PitchBend,
};

// The MIDI status nibble of an event kind (channel 0). [any]
constexpr std::uint8_t statusOf(PatternEventKind kind) noexcept
{
    switch (kind) {
    case PatternEventKind::Note: return 0x90;
    case PatternEventKind::PolyPressure: return 0xA0;
    case PatternEventKind::Controller: return 0xB0;
    case PatternEventKind::Program: return 0xC0;
    case PatternEventKind::ChannelPressure: return 0xD0;
    case PatternEventKind::PitchBend: return 0xE0;
    }
    return 0;
}

struct PatternEvent {
    static constexpr std::int32_t kOpenLength = -1; // no note-off seen (yet)

    std::int32_t time = 0; // ticks from the pattern start, pattern division
    PatternEventKind kind = PatternEventKind::Note;
    std::uint8_t channel = 0; // 0..15
    std::uint8_t data1 = 0;   // note (stroke code), controller number, program, pressure, bend LSB
    std::uint8_t data2 = 0;   // velocity, value, bend MSB; 0 for program and channel pressure
    std::int32_t length = kOpenLength; // notes: ticks until the matching note-off

    bool isNote() const noexcept { return kind == PatternEventKind::Note; }
    bool operator==(const PatternEvent&) const = default;
};

} // namespace ptx
