#pragma once
// RtSource: what an output context asks of its source, the song engine.
// Dispatch delivers queued events only while the source is playing, and
// hands due side events (and the display events the player posts through
// the context) back to it. [rt] calls come on the thread that drives the
// context.

#include <cstdint>

namespace ptx {

class RtSource {
public:
    virtual ~RtSource() = default;

    // [rt] Whether song playback runs (queued events are due only then).
    virtual bool playing() const noexcept = 0;

    // [rt] A due side event's item, or a display event posted by the
    // player ({kind, note, velocity, 0} packed low byte first).
    virtual void displayEvent(std::uint32_t item) noexcept = 0;
};

} // namespace ptx
