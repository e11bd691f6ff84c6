#pragma once
// RecordingPort: the MIDI output behind `plektora-host --record`. It
// records what a port that plays each message at its due time, after a fixed
// delay, would play — taken back by that delay: a message that arrives
// within kDelayMicros of its due time is recorded at its due time, a later
// one at its arrival less the delay (it would have played late), one
// without a due time at its arrival. The recording is written as a Standard
// MIDI File in musical time — format 0, 1920 ticks per quarter, the host's
// tempo and meter in the track — so that a note the plug-in played at song
// tick t lands at t (converted from the host's resolution).
//
// send() comes from the plug-in's timer thread; it only claims a slot of
// storage reserved up front (several senders are safe). When the storage is
// full further messages are dropped and counted.

#include "host/HostPorts.h"
#include "host/HostTransport.h"
#include "realtime/MidiFile.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ptx::host {

class RecordingPort final : public HostMidiPort {
public:
    struct Entry {
        std::int64_t micros = 0; // host clock
        std::uint32_t message = 0;
    };

    // [ui]
    explicit RecordingPort(std::string name = "Recorder", std::size_t capacity = 200000);

    // [any] The host-clock moment of song tick 0 (the transport's start).
    void setOrigin(std::int64_t micros) noexcept { origin_.store(micros, std::memory_order_release); }

    // [any]
    const std::string& name() const noexcept override { return name_; }
    std::uint64_t dropped() const noexcept override { return dropped_.load(std::memory_order_relaxed); }
    // [rt]
    bool send(std::uint32_t message, std::int64_t dueMicros) noexcept override;

    // [rt] Records a message at `micros` as it is, without the port's delay
    // rule: for messages whose moment is known exactly (the host MIDI
    // output's song frames). False when the storage is full.
    bool record(std::uint32_t message, std::int64_t micros) noexcept;

    // [ui] After the senders stopped: the messages in the order they arrived.
    std::vector<Entry> entries() const;
    // [ui] The recording as a file at `tempoMilli` (1/1000 bpm) and `meter`.
    // Messages before the origin land on tick 0; data bytes are masked to 7
    // bits so the file stays readable whatever a sender passed.
    MidiFile toMidiFile(std::int32_t tempoMilli, HostMeter meter) const;

    static constexpr std::int16_t kDivision = 1920; // the host's own resolution: 0.26 ms at 120 bpm
    // The delay of the port recorded, that of two JACK periods of 256 frames
    // at 48 kHz: the plug-in's timer sends at most 2 ms after a message's
    // due time when its thread keeps to its period, and the rest leaves room
    // for a period the system wakes it late.
    static constexpr std::int64_t kDelayMicros = 10000;

private:
    std::string name_;
    std::unique_ptr<Entry[]> slots_;
    std::size_t capacity_;
    std::atomic<std::size_t> next_{0};
    std::atomic<std::uint64_t> dropped_{0};
    std::atomic<std::int64_t> origin_{0};
};

} // namespace ptx::host
