#pragma once
// RecordingMidiPort: a port that keeps every message with the time it was
// sent and writes them as a Standard MIDI File (format 0, one tick per
// millisecond: division 1000 at 60 beats per minute). Used by tests and by
// the reference host's recording option.
//
// send() runs on the timer thread and only appends to storage reserved up
// front: one sender, readers see the messages published so far. When the
// storage is full further messages are dropped and counted.

#include "realtime/MidiFile.h"
#include "realtime/ports/MidiPort.h"

#include <atomic>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace ptx {

class RecordingMidiPort final : public MidiPort {
public:
    struct Entry {
        Millis at;
        MidiMessage message;
    };

    // [ui] Room for `capacity` messages.
    explicit RecordingMidiPort(std::string name, std::size_t capacity = 100000);

    // [rt] One sender thread.
    void send(MidiMessage message, Millis at) noexcept override;

    // [any]
    const std::string& name() const noexcept override { return name_; }
    std::uint64_t dropped() const noexcept override { return dropped_.load(std::memory_order_relaxed); }
    std::size_t size() const noexcept { return count_.load(std::memory_order_acquire); }

    // [any] The messages published so far, in the order sent.
    std::vector<Entry> entries() const;

    // [ui] The recording as a file: times relative to `origin` (messages
    // before it land on tick 0; non-channel messages are left out).
    MidiFile toMidiFile(Millis origin = Millis{0}) const;

    static constexpr std::int16_t kDivision = 1000;          // ticks per quarter
    static constexpr std::uint32_t kMicrosPerQuarter = 1000000; // 60 bpm: 1 tick = 1 ms

private:
    std::string name_;
    std::unique_ptr<Entry[]> slots_;
    std::size_t capacity_;
    std::atomic<std::size_t> count_{0};
    std::atomic<std::uint64_t> dropped_{0};
};

} // namespace ptx
