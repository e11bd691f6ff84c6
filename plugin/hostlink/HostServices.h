#pragma once
// HostServices: the host's real-time services as the host link sees them —
// the transport's time values, a periodic task and client events delivered
// through HostEvents, transport commands, and the host's MIDI output ports.
//
// Three backends: the exports of the hosting executable (IOM, MEM, TM,
// MOSM; see HostRecords.h), JACK (transport and MIDI ports of a JACK
// server, ptx_jack), and inactive (no host services at all: 1920 ticks per
// quarter, no task, no ports). detect order: exports, JACK, inactive.

#include "realtime/TimeTypes.h"
#include "realtime/ports/MidiPort.h"
#include "plugin/hostlink/HostEvents.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ptx {

// The host's transport at one moment.
struct HostTime {
    Tick position;                  // host ticks, without the tick offset
    std::int32_t tempo = 120000;    // 1/1000 beats per minute
    std::int32_t ticksPerQuarter = 1920;
    std::int32_t barOffset = 0;
    Millis outputLatency;
    bool hasTempoList = false;
};

// One host MIDI output port, in the host's enumeration order.
struct HostPort {
    std::intptr_t handle = 0;
    std::string name;
};

class HostServices {
public:
    enum class Kind : std::uint8_t { Exports, Jack, Inactive };

    virtual ~HostServices() = default;

    // [any]
    virtual Kind kind() const noexcept = 0;

    // [ui] Registers the link as client and its periodic task. False when
    // the host refused (the link then stays inactive). The events arrive on
    // the host's real-time thread from now until disconnect() returns.
    virtual bool connect(HostEvents& events, std::int32_t ticksPerQuarter) = 0;
    // [ui] Idempotent.
    virtual void disconnect() noexcept = 0;

    // [rt] The transport now.
    virtual HostTime time() const noexcept = 0;
    // [any] The host's current tempo list (empty without one). Allocates:
    // called when the list changes, not from the periodic tick.
    virtual HostTempoList tempoList() const = 0;

    // [ui] Transport commands for locating the host.
    virtual void stopTransport() = 0;
    virtual void startTransport() = 0;
    virtual void moveTransport(std::int32_t ticks) = 0; // forward when > 0

    // [ui] The host's MIDI output ports, every device in order.
    virtual std::vector<HostPort> ports() = 0;
    // [ui] The port with this handle; the null port for 0 or an unknown
    // handle. The reference stays valid as long as the services, so a port
    // context may keep sending to it from the timer thread.
    virtual MidiPort& port(std::intptr_t handle) noexcept = 0;
};

// No host services: default time, no task, no ports.
class InactiveHostServices final : public HostServices {
public:
    Kind kind() const noexcept override { return Kind::Inactive; }                     // [any]
    bool connect(HostEvents&, std::int32_t) override { return false; }                  // [ui]
    void disconnect() noexcept override {}                                              // [ui]
    HostTime time() const noexcept override { return {}; }                             // [rt]
    HostTempoList tempoList() const override { return {}; }                            // [any]
    void stopTransport() override {}                                                    // [ui]
    void startTransport() override {}                                                   // [ui]
    void moveTransport(std::int32_t) override {}                                        // [ui]
    std::vector<HostPort> ports() override { return {}; }                              // [ui]
    MidiPort& port(std::intptr_t) noexcept override { return NullMidiPort::instance(); } // [ui]
};

} // namespace ptx
