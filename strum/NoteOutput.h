#pragma once
// NoteOutput: where the strum generator's notes and display events go — the
// player of the output (its send note path), or a recorder in tests and in
// the command line. Both calls are [rt]: noexcept, no allocation, no lock.

#include <cstdint>

namespace ptx {

// A display event for the editor: {kind, a, b, c}, packed low byte first as
// the context hands display items to the song engine. Kind 4 is the touch
// view: a = lamp number, b and c what the lamp shows.
struct DisplayEvent {
    std::uint8_t kind = 0;
    std::uint8_t a = 0;
    std::uint8_t b = 0;
    std::uint8_t c = 0;

    constexpr std::uint32_t packed() const noexcept
    {
        return std::uint32_t(kind) | std::uint32_t(a) << 8 | std::uint32_t(b) << 16 | std::uint32_t(c) << 24;
    }
    friend constexpr bool operator==(DisplayEvent, DisplayEvent) noexcept = default;
};

// Lamps of the touch view: the stroke kinds (the voice balance graph shows
// lamp - 128; b the velocity, c 1 for an up stroke) and the string bar of
// each note sent (lamp 132: b the string, 0 the highest, c the velocity).
inline constexpr std::uint8_t kTouchView = 4;
inline constexpr std::uint8_t kLampNormal = 128;
inline constexpr std::uint8_t kLampMuted = 129;
inline constexpr std::uint8_t kLampSlow = 130;
inline constexpr std::uint8_t kLampString = 131;
inline constexpr std::uint8_t kLampStringNote = 132;
inline constexpr std::uint8_t kLampTop = 133;

class NoteOutput {
public:
    virtual ~NoteOutput() = default;

    // [rt] A note-on (0x9n) or note-off (0x8n) on channel n.
    virtual void sendNote(std::uint8_t status, int note, int velocity) noexcept = 0;

    // [rt] A display event for the editor.
    virtual void postDisplay(DisplayEvent event) noexcept = 0;

    // [rt] A string's note started or ended, told after its note-on and
    // before its note-off: for tools that list the strings (the command
    // line). Nothing by default.
    virtual void stringNoteStarted(int /*string*/, int /*pitch*/, int /*channel*/, int /*velocity*/, int /*length*/) noexcept {}
    virtual void stringNoteEnded(int /*string*/, int /*pitch*/, int /*channel*/) noexcept {}
};

} // namespace ptx
