#pragma once
// MidiSink: where an output context's messages finally go — a MIDI port, the
// hosted instrument's event list of the current block, or a file. The
// context stamps each message with its current clock time; a sink that
// works in sample frames (the instrument's block list) turns it into a frame
// offset against the block start itself.

#include "realtime/MidiMessage.h"
#include "realtime/TimeTypes.h"

namespace ptx {

class MidiSink {
public:
    virtual ~MidiSink() = default;

    // [rt] Sends one message now; `at` is the context's current time.
    // Never blocks and never allocates; a full sink drops and counts.
    virtual void send(MidiMessage message, Millis at) noexcept = 0;
};

// A sink that sends nothing: the "no port" handle 0, and contexts not yet
// connected to an output.
class NullMidiSink final : public MidiSink {
public:
    void send(MidiMessage, Millis) noexcept override {} // [rt]
};

} // namespace ptx
