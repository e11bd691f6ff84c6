#pragma once
// MidiPort: one MIDI output the port context can send to — a host port
// (through the host's send function or a JACK MIDI port), a file that
// records what was sent, or nothing. A port is a MidiSink with a name and a
// count of the messages it could not take. Ports are owned by whoever
// opened them (the host services, a test, the reference host) and outlive
// every context that sends to them.

#include "realtime/MidiSink.h"

#include <cstdint>
#include <string>

namespace ptx {

class MidiPort : public MidiSink {
public:
    // [any] The name shown in the output list.
    virtual const std::string& name() const noexcept = 0;
    // [any] Messages refused since the port was opened (full ring, host
    // refusal, full recording).
    virtual std::uint64_t dropped() const noexcept = 0;
};

// The "no port" output (handle 0): every send is a no-op.
class NullMidiPort final : public MidiPort {
public:
    // [any] The process-wide instance.
    static NullMidiPort& instance() noexcept
    {
        static NullMidiPort port;
        return port;
    }
    void send(MidiMessage, Millis) noexcept override {} // [rt]
    const std::string& name() const noexcept override { return name_; }
    std::uint64_t dropped() const noexcept override { return 0; }

private:
    std::string name_;
};

// A short message packed as the host's send function wants it.
constexpr std::uint32_t packShortMessage(MidiMessage m) noexcept
{
    return std::uint32_t{m.status} | std::uint32_t{m.data1} << 8 | std::uint32_t{m.data2} << 16;
}

} // namespace ptx
