#pragma once
// One event of a Standard MIDI File track, as read from the track's bytes,
// and the reader that takes it apart. The reader never copies: meta and
// system exclusive payloads are spans into the track's own bytes, so an
// event is valid only while its track is. Every length is checked against
// the end of the data and every successful read moves on by at least one
// byte, so a walk over hostile data always ends. [any]

#include <cstddef>
#include <cstdint>
#include <span>

namespace ptx {

// Meta event types the program writes or looks for.
enum MetaType : std::uint8_t {
    kMetaText = 0x01,
    kMetaCopyright = 0x02,
    kMetaTrackName = 0x03,
    kMetaInstrumentName = 0x04,
    kMetaLyric = 0x05,
    kMetaMarker = 0x06,
    kMetaCuePoint = 0x07,
    kMetaEndOfTrack = 0x2F,
    kMetaTempo = 0x51,
    kMetaTimeSignature = 0x58,
    kMetaKeySignature = 0x59,
};

constexpr std::uint8_t kStatusNoteOff = 0x80;
constexpr std::uint8_t kStatusNoteOn = 0x90;
constexpr std::uint8_t kStatusProgramChange = 0xC0;
constexpr std::uint8_t kStatusChannelPressure = 0xD0;
constexpr std::uint8_t kStatusSysEx = 0xF0;
constexpr std::uint8_t kStatusSysExEscape = 0xF7;
constexpr std::uint8_t kStatusMeta = 0xFF;

// Channel messages with a single data byte (program change, channel pressure).
constexpr bool hasOneDataByte(std::uint8_t status) noexcept
{
    const auto kind = static_cast<std::uint8_t>(status & 0xF0);
    return kind == kStatusProgramChange || kind == kStatusChannelPressure;
}

struct MidiEvent {
    // Channel status (a note-on with velocity 0 comes as a note-off, its
    // velocity 0 kept), 0xF0 or 0xF7 for system exclusive, 0xFF for meta,
    // or another system status, which carries nothing.
    std::uint8_t status = 0;
    std::uint8_t data1 = 0; // channel: first data byte; meta: the type
    std::uint8_t data2 = 0; // channel: second data byte, 0 for 0xCn and 0xDn
    std::span<const std::uint8_t> payload; // meta and system exclusive

    bool isChannel() const noexcept { return status >= 0x80 && status < 0xF0; }
    bool isMeta() const noexcept { return status == kStatusMeta; }
    bool isSysEx() const noexcept { return status == kStatusSysEx || status == kStatusSysExEscape; }
    bool isNote() const noexcept
    {
        const auto kind = status & 0xF0;
        return isChannel() && (kind == kStatusNoteOn || kind == kStatusNoteOff);
    }
    std::uint8_t channel() const noexcept { return static_cast<std::uint8_t>(status & 0x0F); }
};

enum class MidiReadStatus : std::uint8_t {
    Event,           // an event was read
    EndOfTrack,      // the End of Track meta event was read: the walk is over
    NoEndOfTrack,    // the data ended between two events without an End of Track
    Truncated,       // an event or its payload runs past the end of the data
    LengthTooLong,   // a variable-length quantity of more than four bytes
    NoRunningStatus, // a data byte where a status was due, and none is running
    StatusInData,    // a byte of 128 or more where a channel message's data byte was due
};

// A short English reason ("data byte without running status"). [any]
const char* describe(MidiReadStatus status) noexcept;

// Whether a walk that ended with `status` met damaged data. [any]
constexpr bool isDamage(MidiReadStatus status) noexcept
{
    return status != MidiReadStatus::Event && status != MidiReadStatus::EndOfTrack;
}

// Reads the event (without its delta time) at `position` and moves
// `position` past it. `runningStatus` is the last channel status, 0 for
// none; channel statuses replace it, meta and system exclusive events leave
// it alone (a tolerant reading of files that keep running status across a
// meta event). Returns Event, EndOfTrack (the event is filled in too) or a
// damage status, which leaves `position` unchanged. [any]
MidiReadStatus readEvent(std::span<const std::uint8_t> data, std::size_t& position,
                         std::uint8_t& runningStatus, MidiEvent& event) noexcept;

} // namespace ptx
