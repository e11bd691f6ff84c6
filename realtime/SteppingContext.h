#pragma once
// SteppingContext: an output context whose clock is stepped by its driver
// instead of a timer — the audio block for the hosted instrument, the
// caller for a recording. One event queue and one side queue.
//
// Advancing to a tick moves the clock in fixed steps (1 ms by default) and
// lets the player follow the position after every step, so strums keep
// their millisecond shape inside one block; a step that would pass the next
// event is taken back and the position set to the event's tick exactly, so
// an event is never delivered late. Every advance first hands the posted
// messages to the player.

#include "realtime/RtContext.h"
#include "realtime/SpinLock.h"
#include "realtime/TempoMap.h"

namespace ptx {

class SteppingContext : public RtContext {
public:
    ~SteppingContext() override = default;

    // [any] A stepping context has no timer: start and stop only set the
    // running flag (and tell the player on stop).
    void start() override;
    void stop() override;
    // [any]
    void locate(Tick position) noexcept override;

    // [rt] The song engine is stopped: while the clock is at or before
    // `time`, the player follows the (unchanged) position and the clock
    // moves one step.
    void advanceToTime(Millis time) noexcept;
    // [rt] The song engine is playing and has queued the events up to
    // `end`: step towards each queued event and deliver it when due, up to
    // `end`; with `followAtEnd` the player follows once more at the end.
    void advanceToTick(Tick end, bool followAtEnd) noexcept;

    // [any]
    Millis step() const noexcept { return step_; }
    // [any]
    Counters counters() const noexcept override;

protected:
    SteppingContext(Kind kind, bool active, const TempoMap* tempoMap, MidiSink& sink, ContextCapacities capacities,
                    Millis step);

    // [rt] The song position at clock time `time` (the tempo map, read
    // through this context's cursor).
    virtual Tick positionAt(Millis time) noexcept;
    // [rt] The clock time of a position.
    virtual Millis timeAt(Tick position) noexcept;

private:
    bool allocateBuffers(ContextCapacities capacities) override;
    void freeBuffers() override;
    EventQueue& writeEvents() noexcept override { return events_; }
    SideQueue& writeSideEvents() noexcept override { return sideEvents_; }

    void stepTowards(Tick target, int& steps) noexcept;
    void deliverDueEvents() noexcept;
    void deliverDueSideEvents() noexcept;

    const Millis step_;
    EventQueue events_;
    SideQueue sideEvents_;
    RecursiveSpinLock lock_; // advance vs. locate and stop
    TempoMap::Cursor cursor_;
};

} // namespace ptx
