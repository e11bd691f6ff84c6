/*
 * Records sent messages in a fixed array and turns them into a one-track MIDI file. send() writes
 * the next slot and then publishes the count with release. That pairs with the acquire in size(),
 * so entries() copies only fully written entries.
 */
#include "realtime/ports/RecordingMidiPort.h"

#include <algorithm>
#include <utility>

namespace ptx {

RecordingMidiPort::RecordingMidiPort(std::string name, std::size_t capacity)
    : name_(std::move(name)), slots_(new Entry[capacity]), capacity_(capacity)
{
}

void RecordingMidiPort::send(MidiMessage message, Millis at) noexcept
{
    // A relaxed load is enough here because only the single sender ever writes count_.
    const std::size_t n = count_.load(std::memory_order_relaxed);
    if (n >= capacity_) {
        dropped_.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    slots_[n] = Entry{at, message};
    count_.store(n + 1, std::memory_order_release);
}

std::vector<RecordingMidiPort::Entry> RecordingMidiPort::entries() const
{
    const std::size_t n = size();
    return std::vector<Entry>(slots_.get(), slots_.get() + n);
}

MidiFile RecordingMidiPort::toMidiFile(Millis origin) const
{
    MidiFile file;
    file.format = 0;
    file.division = kDivision;
    MidiTrack& track = file.addTrack();
    // The zero delta puts the tempo event at tick 0, before any message.
    track.appendDelta(0);
    track.appendTempo(kMicrosPerQuarter);
    for (const Entry& e : entries()) {
        if (!e.message.isChannel())
            continue;
        // Messages earlier than origin clamp to tick 0: one at 5 ms with origin 20 ms lands on 0.
        track.appendDeltaTo(std::max<std::int64_t>(0, std::int64_t{e.at.value} - origin.value));
        // Data bytes are masked: a port passes on what it gets, a file
        // must stay readable.
        track.appendEvent(e.message.status, e.message.data1 & 0x7F, e.message.data2 & 0x7F);
    }
    track.appendDelta(0);
    track.appendEndOfTrack();
    return file;
}

} // namespace ptx
