#pragma once
// JackMidiPort and JackSession: MIDI output through a JACK server.
//
// A JackSession is one JACK client with a fixed set of MIDI output ports.
// A sender (the port context's timer thread) stamps each message with its
// send time converted to the JACK frame clock plus a fixed delay, and
// pushes it into the port's lock-free ring. The JACK process callback
// drains the ring and writes each message at (its frame − the period's
// first frame), clamped into the period, so messages keep their spacing to
// the frame (a 4 ms strum stays 4 ms apart instead of snapping to period
// boundaries). The delay — one period plus the timer's jitter — is what
// keeps a message sent "now" from landing in a period already processed.

#include "realtime/ports/MidiPort.h"

#include <jack/jack.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ptx {

class JackSession;

class JackMidiPort final : public MidiPort {
public:
    // [rt] One sender thread; `at` is the sender's clock (SystemClock ms).
    void send(MidiMessage message, Millis at) noexcept override;
    const std::string& name() const noexcept override { return name_; } // [any]
    std::uint64_t dropped() const noexcept override { return dropped_.load(std::memory_order_relaxed); }
    // [any] The JACK port's full name ("client:port"), for connecting.
    std::string fullName() const;
    // [any] Messages the process callback has written into JACK periods so far.
    std::uint64_t written() const noexcept { return tail_.load(std::memory_order_acquire); }

    // Messages waiting at most: several seconds of dense strumming.
    static constexpr std::size_t kRingSize = 4096;

private:
    friend class JackSession;
    struct Event {
        jack_nframes_t frame;
        std::uint8_t bytes[3];
        std::uint8_t size;
    };

    JackMidiPort(JackSession& session, jack_port_t* port, std::string name);
    void process(jack_nframes_t periodStart, jack_nframes_t frames) noexcept; // [rt] JACK thread

    JackSession& session_;
    jack_port_t* port_;
    std::string name_;
    std::unique_ptr<Event[]> ring_;
    std::atomic<std::uint64_t> head_{0}; // written by the sender
    std::atomic<std::uint64_t> tail_{0}; // written by the process callback
    std::atomic<std::uint64_t> dropped_{0};
};

class JackSession {
public:
    // [ui] A client on a running server (never starts one); null when no
    // server answers. `server` empty: the default server ($JACK_DEFAULT_SERVER).
    static std::unique_ptr<JackSession> open(const std::string& clientName, const std::string& server = {});
    ~JackSession();
    JackSession(const JackSession&) = delete;
    JackSession& operator=(const JackSession&) = delete;

    // [ui] Before activate(): a MIDI output port; null when JACK refuses.
    JackMidiPort* addMidiPort(const std::string& shortName, const std::string& displayName);
    // [ui]
    bool activate();

    // [any]
    jack_client_t* client() const noexcept { return client_; }
    std::uint32_t sampleRate() const noexcept { return sampleRate_; }
    std::uint32_t periodFrames() const noexcept { return periodFrames_.load(std::memory_order_relaxed); }
    const std::vector<std::unique_ptr<JackMidiPort>>& ports() const noexcept { return ports_; }

    // [rt] The JACK frame a message sent at `at` plays at. One sender
    // thread (the anchor below is its own).
    jack_nframes_t frameOf(Millis at) noexcept;

    // Added to every message's time on top of one period: covers the 2 ms
    // timer, its lateness and late JACK cycles.
    static constexpr std::int32_t kJitterMs = 8;

private:
    explicit JackSession(jack_client_t* client);
    static int onProcess(jack_nframes_t frames, void* self);
    static int onBufferSize(jack_nframes_t frames, void* self);

    jack_client_t* client_;
    std::uint32_t sampleRate_;
    std::atomic<std::uint32_t> periodFrames_;
    jack_time_t epochMicros_; // JACK time at SystemClock's 0 ms
    // JACK's own time-to-frame estimate moves with every late cycle; messages
    // are placed on a straight line through one anchor instead, re-anchored
    // only when JACK's estimate drifts away by more than a period (a real
    // sound card's clock against the system clock).
    bool anchored_ = false;
    jack_time_t anchorMicros_ = 0;
    jack_nframes_t anchorFrame_ = 0;
    std::vector<std::unique_ptr<JackMidiPort>> ports_;
    bool active_ = false;
};

} // namespace ptx
