#include "plugin/HostMidiEvents.h"

#include "realtime/VstiContext.h"

namespace ptx {

void HostMidiEvents::beginBlock(Millis start, double sampleRate, std::int32_t frames) noexcept
{
    list_.numEvents = 0;
    blockStart_ = start;
    sampleRate_ = sampleRate;
    frames_ = frames > 0 ? frames : 1;
}

void HostMidiEvents::send(MidiMessage message, Millis at) noexcept
{
    if (!message.isChannel())
        return; // the editor's audition forms never reach an output as such
    const std::int32_t n = list_.numEvents;
    if (n >= kCapacity) {
        dropped_.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    vst2::VstMidiEvent& e = events_[static_cast<std::size_t>(n)];
    e = vst2::VstMidiEvent{};
    e.deltaFrames = VstiContext::deltaFrames(at, blockStart_, sampleRate_, frames_).value;
    e.midiData[0] = static_cast<char>(message.status);
    e.midiData[1] = static_cast<char>(message.data1 & 0x7F);
    // Program change and channel pressure have one data byte.
    const bool twoBytes = message.kind() == 0xC0 || message.kind() == 0xD0;
    e.midiData[2] = twoBytes ? 0 : static_cast<char>(message.data2 & 0x7F);
    // Sorted insertion behind every event of the same or an earlier frame:
    // messages mostly come in time order, so this rarely moves anything.
    auto* added = reinterpret_cast<vst2::VstEvent*>(&e);
    std::int32_t i = n;
    while (i > 0 && list_.events[i - 1]->deltaFrames > e.deltaFrames) {
        list_.events[i] = list_.events[i - 1];
        --i;
    }
    list_.events[i] = added;
    list_.numEvents = n + 1;
}

} // namespace ptx
