#pragma once
// JackOutput: `plektora-host --jack` — a JACK client "plektora-host" with
// one MIDI output port, "midi_out", offered to the plug-in as a host port.
// Its client is also the one JackTransportSource follows JACK transport
// with.
//
// MOTM and MOSM (the plug-in's timer thread, one sender) stamp each message
// with the JACK frame of its due time (MOTM) or of its arrival (MOSM) and put
// it into a lock-free ring; the JACK process callback places it at that
// frame two periods later, so a strum's 4 ms steps stay 4 ms apart instead
// of collapsing to a period's start. Two, not one: the plug-in's 2 ms timer
// sends a message up to 2 ms after its due time, and a period's callback
// runs at the period's start, so a one-period delay leaves a message only
// the part of a period before its place to arrive in. A message for a later
// period waits in the ring; one that arrives too late plays at once.

#include "host/HostPorts.h"

#include <jack/jack.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

namespace ptx::host {

class JackOutput {
public:
    // [ui] Connects to the JACK server (JACK_DEFAULT_SERVER or the
    // default); throws std::runtime_error when none answers.
    explicit JackOutput(const std::string& clientName);
    ~JackOutput();
    JackOutput(const JackOutput&) = delete;
    JackOutput& operator=(const JackOutput&) = delete;

    // [ui] The host port that sends to "midi_out" (the JackOutput outlives it
    // in a session: it is destroyed after the port list).
    std::unique_ptr<HostMidiPort> makePort();

    // [ui] Connects "midi_out" to another program's input port (full name,
    // "client:port"); throws std::runtime_error when JACK refuses.
    void connect(const std::string& port);
    // [any]
    jack_client_t* client() const noexcept { return client_; }
    std::string portName() const;

    // [rt] `dueMicros` on the host clock, HostMidiPort::kNow for "now".
    bool send(std::uint32_t message, std::int64_t dueMicros) noexcept;
    // [any]
    std::uint64_t dropped() const noexcept { return dropped_.load(std::memory_order_relaxed); }

    static constexpr std::size_t kRingSize = 4096; // a power of two
    static constexpr jack_nframes_t kDelayPeriods = 2;

private:
    struct Item {
        jack_nframes_t frame = 0;
        std::uint32_t message = 0;
    };

    static int onProcess(jack_nframes_t frames, void* self) noexcept;
    void process(jack_nframes_t frames) noexcept;

    jack_client_t* client_ = nullptr;
    jack_port_t* port_ = nullptr;
    std::int64_t clockOffset_ = 0; // JACK's microsecond clock minus the host clock
    std::array<Item, kRingSize> ring_{};
    std::atomic<std::size_t> head_{0}; // written by the sender
    std::atomic<std::size_t> tail_{0}; // written by the process callback
    std::atomic<std::uint64_t> dropped_{0};
};

} // namespace ptx::host
