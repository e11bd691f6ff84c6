/*
 * Checks, and optionally records, the MIDI lists the plug-in hands to the host during audio
 * blocks. receive counts lists, events, unsorted lists, out-of-block frames and extra lists per
 * block in relaxed atomics that counts() reads from any thread. lastBlock_ is a plain field that
 * only receive touches.
 */
#include "host/HostMidiInput.h"

#include "host/RecordingPort.h"

#include <cmath>

namespace ptx::host {

void HostMidiInput::receive(const vst2::VstEvents& list, double blockFrame, std::int32_t frames,
                            std::int64_t block) noexcept
{
    lists_.fetch_add(1, std::memory_order_relaxed);
    // lastBlock_ starts at -1, so the first list of block 0 is not counted as an extra.
    if (block == lastBlock_)
        extraLists_.fetch_add(1, std::memory_order_relaxed);
    lastBlock_ = block;
    std::int32_t previous = 0;
    bool sorted = true;
    for (std::int32_t i = 0; i < list.numEvents; ++i) {
        const vst2::VstEvent* event = list.events[i];
        // Null and non-MIDI events are skipped before any counting or checking.
        if (event == nullptr || event->type != vst2::kVstMidiType)
            continue;
        events_.fetch_add(1, std::memory_order_relaxed);
        const std::int32_t frame = event->deltaFrames;
        if (frame < 0 || frame >= frames)
            outOfBlock_.fetch_add(1, std::memory_order_relaxed);
        // Equal frames still count as sorted; because previous starts at 0, a negative first frame
        // also marks the list unsorted.
        sorted = sorted && frame >= previous;
        previous = frame;
        if (recorder_ == nullptr)
            continue;
        const auto* midi = reinterpret_cast<const vst2::VstMidiEvent*>(event);
        // Packs the status into the low byte, then data1 and data2, as HostMidiPort::send expects.
        const std::uint32_t message = static_cast<std::uint8_t>(midi->midiData[0]) |
                                      static_cast<std::uint32_t>(static_cast<std::uint8_t>(midi->midiData[1])) << 8 |
                                      static_cast<std::uint32_t>(static_cast<std::uint8_t>(midi->midiData[2])) << 16;
        // For example, block frame 48000 plus deltaFrames 12 at 48000 Hz is recorded at 1000250
        // µs.
        recorder_->record(message, std::llround((blockFrame + frame) * 1e6 / sampleRate_));
    }
    if (!sorted)
        unsorted_.fetch_add(1, std::memory_order_relaxed);
}

HostMidiInput::Counts HostMidiInput::counts() const noexcept
{
    return {lists_.load(), events_.load(), unsorted_.load(), outOfBlock_.load(), extraLists_.load()};
}

} // namespace ptx::host
