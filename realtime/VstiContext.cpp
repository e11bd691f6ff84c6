/*
 * Implements the instrument context's construction and its two static conversions between block
 * time and sample frames.
 */
#include "realtime/VstiContext.h"

#include <algorithm>
#include <cmath>

namespace ptx {

VstiContext::VstiContext(const TempoMap& tempoMap, MidiSink& blockEvents, const RtTunables& tunables)
    : SteppingContext(Kind::Instrument, false, &tempoMap, blockEvents, tunables.instrument(),
                      Millis{tunables.stepMs()})
{
}

VstiContext::~VstiContext()
{
    close();
}

Frame VstiContext::deltaFrames(Millis at, Millis blockStart, double sampleRate, std::int32_t blockSize) noexcept
{
    // Example: a message 3 ms after the block start at 48000 Hz gives 144 frames; in a block of
    // 128 it is clamped to 127.
    const double frames = (static_cast<double>(at.value) - blockStart.value) * sampleRate * 0.001;
    const double last = std::max(blockSize - 1, 0);
    if (!(frames > 0)) // before the block start, or a rate that is no number
        return Frame{0};
    return Frame{static_cast<std::int32_t>(std::clamp(std::trunc(frames), 0.0, last))};
}

Millis VstiContext::idleAdvance(std::int32_t frames, double sampleRate) noexcept
{
    if (!(sampleRate > 0) || frames <= 0)
        return Millis{0};
    // Example: 480 frames at 48000 Hz give (480000 - 1000) / 48000 = 9.979, truncated to 9 ms; a
    // single frame gives 0.
    const double ms = (static_cast<double>(frames) * 1000 - 1000) / sampleRate;
    return Millis{static_cast<std::int32_t>(std::clamp(std::trunc(ms), 0.0, 1e9))};
}

} // namespace ptx
