#pragma once
// PortSwitch: the sink of an instance's port context. The context is built
// once with one sink; choosing another host port points this switch at the
// new port instead of rebuilding the context under the timer's feet.

#include "realtime/MidiSink.h"
#include "realtime/ports/MidiPort.h"

#include <atomic>

namespace ptx {

class PortSwitch final : public MidiSink {
public:
    // [rt] Forwards to the selected port.
    void send(MidiMessage message, Millis at) noexcept override { port_.load(std::memory_order_acquire)->send(message, at); }

    // [ui] Ports outlive every switch pointed at them (the host services own them).
    void select(MidiPort& port) noexcept { port_.store(&port, std::memory_order_release); }
    // [any]
    MidiPort& selected() const noexcept { return *port_.load(std::memory_order_acquire); }

private:
    std::atomic<MidiPort*> port_{&NullMidiPort::instance()};
};

} // namespace ptx
