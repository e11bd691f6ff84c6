#pragma once
// HostMidiInput: what `plektora-host --host-midi` does with the MIDI a
// plug-in hands the host through audioMasterProcessEvents, as a DAW passes
// it on to the next plug-in of the track. Each list is checked for what a
// DAW relies on — events sorted by frame, every frame inside the block, at
// most one list per block — and, with a recording, every MIDI event is
// recorded at its song frame (the block's sample position + deltaFrames).
// receive() runs on the audio thread; it only stores into room reserved up
// front. [rt] unless marked.

#include "plugin/vst2/Events.h"

#include <atomic>
#include <cstdint>

namespace ptx::host {

class RecordingPort;

class HostMidiInput {
public:
    // [ui] `recorder` may be null (the lists are only checked).
    HostMidiInput(RecordingPort* recorder, double sampleRate) noexcept : recorder_(recorder), sampleRate_(sampleRate) {}

    // A list handed over during block number `block`, which starts at song
    // frame `blockFrame` and has `frames` frames.
    void receive(const vst2::VstEvents& list, double blockFrame, std::int32_t frames, std::int64_t block) noexcept;

    struct Counts {
        std::uint64_t lists = 0;
        std::uint64_t events = 0;
        std::uint64_t unsorted = 0;     // lists whose frames go back somewhere
        std::uint64_t outOfBlock = 0;   // events before frame 0 or past the block
        std::uint64_t extraLists = 0;   // lists beyond the first of a block
    };
    // [any]
    Counts counts() const noexcept;

private:
    RecordingPort* recorder_;
    double sampleRate_;
    std::int64_t lastBlock_ = -1;
    std::atomic<std::uint64_t> lists_{0}, events_{0}, unsorted_{0}, outOfBlock_{0}, extraLists_{0};
};

} // namespace ptx::host
