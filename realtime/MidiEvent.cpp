/*
 * Decodes one event of a Standard MIDI File track at a byte position: readEvent resolves running
 * status and hands off to a channel reader or a meta/system-exclusive payload reader, each
 * advancing `position` only when it returns Event or EndOfTrack. Payloads are spans into the track
 * data; describe turns each read status into a message.
 */
#include "realtime/MidiEvent.h"

#include "realtime/VariableLength.h"

namespace ptx {

namespace {

// Every failed length read other than TooLong counts as truncated data.
MidiReadStatus fromLengthRead(VariableLengthRead r) noexcept
{
    return r == VariableLengthRead::TooLong ? MidiReadStatus::LengthTooLong : MidiReadStatus::Truncated;
}

// Meta and system exclusive events: [type] length payload, starting at `at`
// (just past the status byte).
MidiReadStatus readPayloadEvent(std::span<const std::uint8_t> data, std::size_t& position,
                                std::size_t at, MidiEvent& event) noexcept
{
    // A meta event carries its type byte before the length; it lands in data1.
    if (event.isMeta()) {
        if (at >= data.size())
            return MidiReadStatus::Truncated;
        event.data1 = data[at++];
    }
    std::uint32_t length = 0;
    const VariableLengthRead r = readVariableLength(data, at, length);
    if (r != VariableLengthRead::Ok)
        return fromLengthRead(r);
    // Compared against the remaining bytes, so a huge length cannot make at + length wrap.
    if (length > data.size() - at)
        return MidiReadStatus::Truncated;
    event.payload = data.subspan(at, length);
    position = at + length;
    // End of Track still moves `position` past its payload.
    return event.isMeta() && event.data1 == kMetaEndOfTrack ? MidiReadStatus::EndOfTrack
                                                             : MidiReadStatus::Event;
}

std::size_t channelDataBytes(std::uint8_t status) noexcept
{
    return hasOneDataByte(status) ? 1 : 2;
}

MidiReadStatus readChannelEvent(std::span<const std::uint8_t> data, std::size_t& position,
                                std::size_t at, MidiEvent& event) noexcept
{
    const std::size_t count = channelDataBytes(event.status);
    if (count > data.size() - at)
        return MidiReadStatus::Truncated;
    event.data1 = data[at];
    // One-data-byte statuses leave data2 at 0, which also passes the 7-bit check.
    event.data2 = count == 2 ? data[at + 1] : 0;
    // Data bytes are 7-bit: readers index tables by note and controller number.
    if (event.data1 > 0x7F || event.data2 > 0x7F)
        return MidiReadStatus::StatusInData;
    // A note-on with velocity 0 becomes a note-off on the same channel: 0x93 3C 00 reads as 0x83
    // 3C 00.
    if ((event.status & 0xF0) == kStatusNoteOn && event.data2 == 0)
        event.status = static_cast<std::uint8_t>(kStatusNoteOff | event.channel());
    position = at + count;
    return MidiReadStatus::Event;
}

} // namespace

const char* describe(MidiReadStatus status) noexcept
{
    switch (status) {
    case MidiReadStatus::Event: return "event";
    case MidiReadStatus::EndOfTrack: return "end of track";
    case MidiReadStatus::NoEndOfTrack: return "no End of Track before the end of the track data";
    case MidiReadStatus::Truncated: return "event runs past the end of the track data";
    case MidiReadStatus::LengthTooLong: return "variable-length quantity longer than 4 bytes";
    case MidiReadStatus::NoRunningStatus: return "data byte without running status";
    case MidiReadStatus::StatusInData: return "status byte where a data byte was due";
    }
    // Reached only for a value outside the listed cases.
    return "unknown read status";
}

MidiReadStatus readEvent(std::span<const std::uint8_t> data, std::size_t& position,
                         std::uint8_t& runningStatus, MidiEvent& event) noexcept
{
    if (position >= data.size())
        return MidiReadStatus::Truncated;
    // Cleared so no field of the previous event, such as data2 or payload, survives.
    event = MidiEvent{};
    std::size_t at = position;
    const std::uint8_t first = data[at];
    // After 0x90 3C 40, the bytes 3E 40 read as 0x90 3E 40, with `at` left on 3E.
    if (first < 0x80) {
        // Running status: the byte is the first data byte, and stays unread.
        if (runningStatus == 0)
            return MidiReadStatus::NoRunningStatus;
        event.status = runningStatus;
    } else {
        event.status = first;
        ++at;
    }
    if (event.isChannel()) {
        // The status as stored runs on, not the note-off a zero velocity turns it into.
        const std::uint8_t stored = event.status;
        const MidiReadStatus r = readChannelEvent(data, position, at, event);
        // Running status changes only on a fully read channel event; meta, system exclusive and
        // failed reads leave it.
        if (r == MidiReadStatus::Event)
            runningStatus = stored;
        return r;
    }
    if (event.isMeta() || event.isSysEx())
        return readPayloadEvent(data, position, at, event);
    position = at; // other system statuses carry no data
    return MidiReadStatus::Event;
}

} // namespace ptx
