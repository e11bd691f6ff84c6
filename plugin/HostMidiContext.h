#pragma once
// HostMidiContext: the output context of the host MIDI output. Like the
// hosted instrument's context it has no timer: each audio block begins a
// block, the audio clock generates the block's ticks and steps the clock
// through them, and what the player sends collects in the block's event
// list (HostMidiEvents), which the plug-in hands to the host.
//
// Its clock follows the tempo the host reports with each block instead of
// the host link's tempo map: a DAW that loads the plug-in offers none of the
// real-time services the map comes from, so the map would stay at its
// default tempo and every strum would be timed at the wrong speed. The
// conversions are linear from an anchor (tick, millisecond) that moves to
// the current position whenever the tempo changes, so the clock never
// jumps. Nothing here allocates after open. [rt] unless marked.

#include "realtime/RtTunables.h"
#include "realtime/SteppingContext.h"

#include <atomic>
#include <cstdint>

namespace ptx {

class HostMidiContext final : public SteppingContext {
public:
    // [ui] `blockEvents` receives the messages of the current block.
    explicit HostMidiContext(MidiSink& blockEvents, std::int32_t ticksPerQuarter = config::kDefaultTicksPerQuarter,
                             const RtTunables& tunables = {});
    ~HostMidiContext() override;

    // The block's tempo in beats per minute (the host's time information;
    // anything outside the accepted range is clamped).
    void setTempo(double bpm) noexcept;
    // [any] In 1/1000 beats per minute.
    std::int32_t tempo() const noexcept { return tempo_.load(std::memory_order_relaxed); }

    // The block starts at the clock's current time.
    void beginBlock() noexcept { blockStart_.store(now().value, std::memory_order_relaxed); }
    // [any]
    Millis blockStart() const noexcept { return Millis{blockStart_.load(std::memory_order_relaxed)}; }

    // [any] Conversions at the block tempo.
    std::int32_t ticksPerQuarter() const noexcept override { return ticksPerQuarter_; }
    Millis tickToMillis(Tick tick) const noexcept override;
    Tick millisToTick(Millis millis) const noexcept override;

private:
    Tick positionAt(Millis time) noexcept override { return millisToTick(time); }
    Millis timeAt(Tick position) noexcept override { return tickToMillis(position); }

    const std::int32_t ticksPerQuarter_;
    std::atomic<std::int32_t> tempo_{config::kDefaultTempo};
    std::atomic<std::int32_t> anchorTick_{0};
    std::atomic<std::int32_t> anchorMillis_{0};
    std::atomic<std::int32_t> blockStart_{0};
};

} // namespace ptx
