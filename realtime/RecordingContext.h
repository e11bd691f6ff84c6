#pragma once
// RecordingContext: an output context whose output is a Standard MIDI File.
// Instead of playing, it appends every channel message the player sends to
// the note track, at the context's position converted to the file's
// division. The file has two tracks: the conductor (meter, key, tempo) and
// the notes. Positions and milliseconds convert through the conductor
// track (read once into a ConductorClock), so what the player times in
// milliseconds lands where the file says that millisecond is.
//
// It is driven like the instrument context (advanceToTick / advanceToTime)
// by whoever renders, on that thread; appending may allocate, so this is
// not a real-time context. [ui] unless marked.

#include "realtime/ConductorClock.h"
#include "realtime/Meter.h"
#include "realtime/MidiFile.h"
#include "realtime/MidiSink.h"
#include "realtime/RtTunables.h"
#include "realtime/SteppingContext.h"

#include <cstdint>
#include <span>

namespace ptx {

class ByteStream;

class RecordingContext final : public SteppingContext {
public:
    // [ui] A file of format 1 with two tracks and `division` ticks per
    // quarter; positions given to the context count `ticksPerQuarter`.
    RecordingContext(std::int16_t division, std::int32_t ticksPerQuarter, const RtTunables& tunables = {});
    ~RecordingContext() override;

    // [ui] The conductor from one meter, key and tempo (1/100 bpm).
    void setMeterKeyTempo(Meter meter, std::int8_t key, std::int32_t tempoHundredths);
    // [ui] The conductor from the host's tempo map and meter changes: one
    // tempo event per segment, one time signature per meter change.
    void setConductor(const TempoMap& tempoMap, std::span<const MeterChange> meters);

    // [ui] Ends the note track (once) and writes the file. Throws
    // StreamError when the stream fails.
    void finish(ByteStream& stream);

    // [ui] The file so far.
    const MidiFile& file() const noexcept { return file_; }
    // [any] Messages that could not be recorded (not a channel message, or
    // out of memory).
    std::uint64_t refused() const noexcept { return refused_; }

    // Appends the message to the note track at the current position (the
    // context steps through every moment, so `at` is that moment).
    void sendAt(MidiMessage message, Millis at) noexcept override;

    std::int32_t ticksPerQuarter() const noexcept override { return ticksPerQuarter_; }
    Millis tickToMillis(Tick tick) const noexcept override;
    Tick millisToTick(Millis millis) const noexcept override;

private:
    Tick positionAt(Millis time) noexcept override { return millisToTick(time); }
    Millis timeAt(Tick position) noexcept override { return tickToMillis(position); }

    MidiTrack& conductor() noexcept { return file_.tracks[0]; }
    MidiTrack& notes() noexcept { return file_.tracks[1]; }
    std::int64_t fileTick(Tick tick) const noexcept;

    NullMidiSink noSink_;
    MidiFile file_;
    ConductorClock clock_;
    const std::int32_t ticksPerQuarter_;
    bool finished_ = false;
    std::uint64_t refused_ = 0;
};

} // namespace ptx
