#pragma once
// VstiContext: the output context of the hosted instrument. It has no timer:
// each audio block begins a block (the block start becomes the clock's
// current time), advances the clock (SteppingContext) and collects what
// the player sends into the block's event list, the sink, where each
// message's time becomes a sample offset inside the block (deltaFrames).
// Created inactive; it becomes active when the instrument is the current
// output. UI messages reach it only through the message ring.

#include "realtime/RtTunables.h"
#include "realtime/SteppingContext.h"

#include <atomic>

namespace ptx {

class VstiContext final : public SteppingContext {
public:
    // [ui] `blockEvents` receives the messages of the current block.
    VstiContext(const TempoMap& tempoMap, MidiSink& blockEvents, const RtTunables& tunables = {});
    ~VstiContext() override;

    // [rt] The block starts at the clock's current time.
    void beginBlock() noexcept { blockStart_.store(now().value, std::memory_order_relaxed); }
    // [any]
    Millis blockStart() const noexcept { return Millis{blockStart_.load(std::memory_order_relaxed)}; }

    // [any] The sample offset of a message sent at `at` in a block that
    // started at `blockStart`: (at - start) × rate / 1000, truncated, kept
    // inside the block (0 .. blockSize - 1).
    static Frame deltaFrames(Millis at, Millis blockStart, double sampleRate, std::int32_t blockSize) noexcept;
    // [any] How far a block of `frames` moves the clock while the song is
    // stopped: (frames × 1000 - 1000) / sampleRate, truncated.
    static Millis idleAdvance(std::int32_t frames, double sampleRate) noexcept;

private:
    std::atomic<std::int32_t> blockStart_{0};
};

} // namespace ptx
