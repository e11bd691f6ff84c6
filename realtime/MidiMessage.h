#pragma once
// MidiMessage: one short MIDI message (status, data 1, data 2) as the
// real-time engine carries it: in queued events, in the message ring and on
// the way out to a port or an instrument. Program change and channel
// pressure use data 1 only. [any]

#include <cstdint>

namespace ptx {

struct MidiMessage {
    std::uint8_t status = 0;
    std::uint8_t data1 = 0;
    std::uint8_t data2 = 0;

    friend constexpr bool operator==(MidiMessage, MidiMessage) noexcept = default;

    constexpr std::uint8_t kind() const noexcept { return static_cast<std::uint8_t>(status & 0xF0); }
    constexpr std::uint8_t channel() const noexcept { return static_cast<std::uint8_t>(status & 0x0F); }
    // A channel message (0x80..0xEF); the editor's top-bit-clear audition
    // forms (0x00 note off, 0x10 note on) are not.
    constexpr bool isChannel() const noexcept { return status >= 0x80 && status < 0xF0; }
    constexpr bool isNoteOn() const noexcept { return kind() == 0x90 && data2 != 0; }
    // A note-on with velocity 0 ends a note as well as 0x8n does.
    constexpr bool isNoteOff() const noexcept { return kind() == 0x80 || (kind() == 0x90 && data2 == 0); }
    constexpr bool isNote() const noexcept { return kind() == 0x80 || kind() == 0x90; }
};

} // namespace ptx
