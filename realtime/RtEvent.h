#pragma once
// RtEvent: one event of an output context's queues, stamped with song ticks.
// A note-on carries the tick of its note-off in `end`; the note-off that the
// context derives from it carries the note-on's tick in `end`, which is how
// a jump back can tell which pending note-offs belong to notes already
// sounding. Events without duration have end == kEndOfTime. [any]

#include "realtime/MidiMessage.h"
#include "realtime/TimeTypes.h"

namespace ptx {

struct RtEvent {
    MidiMessage message;
    Tick tick;
    Tick end = kEndOfTime;

    friend constexpr bool operator==(const RtEvent&, const RtEvent&) noexcept = default;
};

} // namespace ptx
