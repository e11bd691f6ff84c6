#pragma once
// TimedEventSink: where rendered events go with their song ticks — an
// output context's queues during playback, or the offline renderer's own
// buffer when a song is rendered alone. The pattern track renderer writes
// through it, so both play exactly the same events.
//
// A note (end != kEndOfTime) enters with its note-off or not at all;
// negative times become 0 and an end before the start becomes the start,
// so a note-off never precedes its note-on. Equal ticks keep the order in
// which they were inserted. False when there was no room (counted by the
// sink). [rt] for every implementation: noexcept, no allocation on a
// real-time sink.

#include "realtime/MidiMessage.h"
#include "realtime/RtEvent.h"
#include "realtime/TimeTypes.h"

#include <cstdint>

namespace ptx {

class TimedEventSink {
public:
    virtual ~TimedEventSink() = default;

    virtual bool insertNote(RtEvent event) noexcept = 0;
    virtual bool insertEvent(MidiMessage message, Tick tick) noexcept = 0;
    // A side event (a pattern announcement) for the display.
    virtual bool insertSideEvent(std::uint32_t item, Tick tick) noexcept = 0;

protected:
    // The note-off a note brings along: on its channel, at its end, carrying
    // the note-on's tick (see RtEvent); both clamped as described above.
    static RtEvent noteOffOf(RtEvent& note) noexcept
    {
        note.tick = note.tick < Tick{0} ? Tick{0} : note.tick;
        note.end = note.end < note.tick ? note.tick : note.end;
        return RtEvent{MidiMessage{static_cast<std::uint8_t>(0x80 | note.message.channel()), note.message.data1,
                                   note.message.data2},
                       note.end, note.tick};
    }
};

} // namespace ptx
