#pragma once
// OfflineContext: the output context of a song rendered alone (the MIDI
// export, `plektora render`). It has no queues, no clock and no lock: the
// offline renderer that drives it sets the song position and the clock
// itself, moment by moment, and hands the due events to the player
// directly. What the player sends is appended to a MIDI note track exactly
// as the recording context would append it — at the file tick nearest to
// the moment it left, never before the position's own tick — with the tick
// and millisecond conversions of the same ConductorClock.
//
// Nothing here is shared with another thread, so nothing is locked or
// counted atomically per event. [ui] (the thread that renders)

#include "realtime/ConductorClock.h"
#include "realtime/MidiFile.h"
#include "realtime/MidiSink.h"
#include "realtime/RtContext.h"

#include <cstdint>

namespace ptx {

class OfflineContext final : public RtContext {
public:
    // Positions given to the context count `ticksPerQuarter`; the track
    // counts the clock's division.
    OfflineContext(const ConductorClock& clock, std::int32_t ticksPerQuarter);
    ~OfflineContext() override;

    // The driver's moves: the song position and the clock.
    void moveTo(Tick position, Millis now) noexcept
    {
        setPosition(position);
        setNow(now);
    }

    // The note track so far, and room for `bytes` more in one allocation.
    MidiTrack& track() noexcept { return track_; }
    void reserve(std::size_t bytes) { track_.reserve(track_.bytes.size() + bytes); }
    // Messages that could not be recorded (not a channel message, or out of memory).
    std::uint64_t refused() const noexcept { return refused_; }

    // RtContext
    void start() override { setRunning(true); }
    void stop() override;
    void locate(Tick position) noexcept override { moveTo(position, tickToMillis(position)); }
    void sendAt(MidiMessage message, Millis at) noexcept override;
    std::int32_t ticksPerQuarter() const noexcept override { return ticksPerQuarter_; }
    Millis tickToMillis(Tick tick) const noexcept override;
    Tick millisToTick(Millis millis) const noexcept override;

private:
    bool allocateBuffers(ContextCapacities) override { return true; }
    void freeBuffers() override {}
    EventQueue& writeEvents() noexcept override { return unused_; }
    SideQueue& writeSideEvents() noexcept override { return unusedSide_; }

    std::int64_t fileTick(Tick tick) const noexcept;
    std::int64_t nearestFileTick(Millis now) noexcept;

    NullMidiSink noSink_;
    const ConductorClock& clock_;
    const std::int32_t ticksPerQuarter_;
    MidiTrack track_;
    EventQueue unused_;     // capacity 0: nothing is ever queued here
    SideQueue unusedSide_;
    std::uint64_t refused_ = 0;
    // Strings of one strum often leave in the same millisecond.
    Millis cachedNow_ = kEndOfMillis;
    std::int64_t cachedTick_ = 0;
};

} // namespace ptx
