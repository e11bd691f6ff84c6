#pragma once
// HostMidiEvents: the sink of the host MIDI output — the VstEvents list one
// audio block hands to the host with audioMasterProcessEvents. Every channel
// message the player sends becomes a VstMidiEvent whose deltaFrames is its
// moment inside the block ((at − block start) × rate / 1000, truncated, kept
// within 0..frames − 1); the list is kept sorted by frame (messages of the
// same frame in the order they were sent), as hosts expect.
//
// Events and the pointer list live in this object, allocated with it: the
// audio thread never allocates. A block that would hold more than the
// capacity drops the rest and counts them. [rt] unless marked.

#include "plugin/vst2/Events.h"
#include "realtime/Config.h"
#include "realtime/MidiSink.h"

#include <array>
#include <atomic>
#include <cstdint>

namespace ptx {

class HostMidiEvents final : public MidiSink {
public:
    static constexpr int kCapacity = config::kHostMidiBlockEvents;

    // A new block starting at clock time `start`: the list is emptied.
    void beginBlock(Millis start, double sampleRate, std::int32_t frames) noexcept;
    void send(MidiMessage message, Millis at) noexcept override;

    // The list for audioMasterProcessEvents; valid until the next beginBlock.
    vst2::VstEvents* list() noexcept { return list_.list(); }
    std::int32_t size() const noexcept { return list_.numEvents; }
    // The i-th event in frame order.
    const vst2::VstMidiEvent& event(std::int32_t i) const noexcept
    {
        return *reinterpret_cast<const vst2::VstMidiEvent*>(list_.events[i]);
    }
    // [any] Messages dropped because a block's list was full.
    std::uint64_t dropped() const noexcept { return dropped_.load(std::memory_order_relaxed); }

private:
    std::array<vst2::VstMidiEvent, kCapacity> events_{};
    vst2::VstEventBlock<kCapacity> list_{};
    Millis blockStart_{0};
    double sampleRate_ = 44100;
    std::int32_t frames_ = 1;
    std::atomic<std::uint64_t> dropped_{0};
};

} // namespace ptx
